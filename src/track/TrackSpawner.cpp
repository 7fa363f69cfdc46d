#include "track/TrackSpawner.h"

// Scaffolding until the track generator lands.
TrackSpawner::MeshBuilder::MeshBuilder() {}
void TrackSpawner::MeshBuilder::Clear() {}
void TrackSpawner::MeshBuilder::AddBox(const Vec3&, const Vec3&, const Quat&, float) {}
void TrackSpawner::MeshBuilder::WriteTo(Mesh*) const {}
Mesh* TrackSpawner::MeshBuilder::ToMesh() const { return nullptr; }
Mesh* TrackSpawner::MeshBuilder::CreateCube() { return nullptr; }
const Vec3 TrackSpawner::MeshBuilder::CubeV[24] = {};
const Vec3 TrackSpawner::MeshBuilder::CubeN[6] = {};
const Vec2 TrackSpawner::MeshBuilder::FaceUV[4] = {};

void TrackSpawner::ResetTrack(bool) {}
void TrackSpawner::ClearAhead(float, float) {}
void TrackSpawner::ReleaseToken(Battery* b) {
  if (b) b->node()->SetActive(false);
}
std::string_view TrackSpawner::HintAt(float z) const {
  for (auto& h : hints)
    if (h.from <= z && z <= h.to) return h.key;
  return {};
}
void TrackSpawner::Awake() {}
void TrackSpawner::Update() {}
void TrackSpawner::OnDestroy() {}
void Spin::Update() {}
