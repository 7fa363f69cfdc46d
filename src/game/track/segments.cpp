// Road segments: the fixed street of one segment (road, sidewalks, lane lines, curbs and a
// billboard), and the dressing rolled anew at each placement (buildings on both sides, code
// strips on the sidewalks, the billboard's side and its advertisement).
#include <algorithm>
#include <cmath>

#include "engine/random.h"
#include "game/track/track_spawner.h"

namespace {
// Room for the most boxes a placement can roll, so that rewriting never reallocates: each
// side holds at most eight buildings (each takes at least 3.6 of the 28 units), and nine
// code lines.
void Reserve(Mesh* m, size_t boxes) {
  m->vertices.reserve(boxes * 24);
  m->normals.reserve(boxes * 24);
  m->uv.reserve(boxes * 24);
  m->indices.reserve(boxes * 36);
}
constexpr size_t kMaxBuildings = 2 * 8;
constexpr size_t kMaxCodeLines = 2 * 9;
}  // namespace

TrackSpawner::Segment TrackSpawner::BuildSegment() {
  Segment s;
  s.root = node()->CreateChild("Segment");
  const float W = RoadWidth(), L = segmentLength;

  mb.Clear();
  mb.AddBox({0, -0.25f, L / 2}, {W, 0.5f, L}, Identity(), 10.0f);
  MeshPart(s.root, "Road", mb.ToMesh(), groundMat, false, true);

  mb.Clear();
  mb.AddBox({-(W / 2 + 1.1f), -0.15f, L / 2}, {2.2f, 0.5f, L}, Identity(), 10.0f);
  mb.AddBox({W / 2 + 1.1f, -0.15f, L / 2}, {2.2f, 0.5f, L}, Identity(), 10.0f);
  MeshPart(s.root, "Sidewalks", mb.ToMesh(), sidewalkMat, false, true);

  mb.Clear();
  mb.AddBox({-laneWidth / 2, 0.01f, L / 2}, {0.08f, 0.02f, L});
  mb.AddBox({laneWidth / 2, 0.01f, L / 2}, {0.08f, 0.02f, L});
  MeshPart(s.root, "LaneLines", mb.ToMesh(), stripeMat, false, false);

  mb.Clear();
  mb.AddBox({-W / 2, 0.07f, L / 2}, {0.12f, 0.14f, L});
  mb.AddBox({W / 2, 0.07f, L / 2}, {0.12f, 0.14f, L});
  MeshPart(s.root, "Edges", mb.ToMesh(), edgeMat, false, false);

  // The last child made is the part just added.
  auto part = [&s]() { return s.root->children().back()->Get<MeshRenderer>(); };
  s.buildingsA = MeshPart(s.root, "BuildingsA", NewDynamicMesh(), buildingMat, false, false);
  s.buildingsARenderer = part();
  s.buildingsB = MeshPart(s.root, "BuildingsB", NewDynamicMesh(), facadeMatB ? facadeMatB : buildingMat, false, false);
  s.buildingsBRenderer = part();
  s.codeA = MeshPart(s.root, "CodeA", NewDynamicMesh(), windowMat, false, false);
  s.codeARenderer = part();
  s.codeB = MeshPart(s.root, "CodeB", NewDynamicMesh(), windowMat2, false, false);
  s.codeBRenderer = part();
  Reserve(s.buildingsA, kMaxBuildings);
  Reserve(s.buildingsB, kMaxBuildings);
  Reserve(s.codeA, kMaxCodeLines);
  Reserve(s.codeB, kMaxCodeLines);

  // The billboard: a pole, a glowing frame, the advertisement panel, and the brand when
  // there are no advertisements to show.
  Node* bb = s.root->CreateChild("Billboard");
  s.billboard = bb;
  Box(bb, {0, 2.2f, 0.12f}, {0.25f, 4.4f, 0.25f}, darkMat, false);
  mb.Clear();
  mb.AddBox({0, 7.18f, 0}, {4.82f, 0.16f, 0.18f});
  mb.AddBox({0, 4.02f, 0}, {4.82f, 0.16f, 0.18f});
  mb.AddBox({-2.33f, 5.6f, 0}, {0.16f, 3.0f, 0.18f});
  mb.AddBox({2.33f, 5.6f, 0}, {0.16f, 3.0f, 0.18f});
  MeshPart(bb, "Frame", mb.ToMesh(), billboardFrameMat, false, false);
  s.frameRenderer = bb->children().back()->Get<MeshRenderer>();
  Node* panel = Box(bb, {0, 5.6f, 0}, {4.5f, 3.0f, 0.12f}, !adMats.empty() ? adMats[0] : billboardMat, false);
  s.billboardPanel = panel->Get<MeshRenderer>();
  if (adMats.empty()) Label(bb, "Quorvo", {0, 5.6f, -0.07f}, 0.13f, Color(1, 0.62f, 0.18f, 1));
  return s;
}

void TrackSpawner::PlaceSegment(Segment& s, float z) {
  s.root->SetPosition({0.0f, 0.0f, z});
  const int c = segCounter;
  segCounter += 1;
  const float side = c % 2 == 0 ? 1.0f : -1.0f;
  const float W = RoadWidth(), L = segmentLength;

  // The billboard alternates sides and turns its face towards the middle of the street.
  if (s.billboard) {
    s.billboard->localPosition = {(W / 2 + 1.7f) * side, 0.0f, L / 2};
    s.billboard->localRotation = AngleAxis(side * 18.0f, {0, 1, 0});
  }
  const int ad = segCounter + Random::Range(0, 2);
  if (s.billboardPanel) s.billboardPanel->material = AdMaterial(ad);

  // The district this stretch lies in dresses it, chosen by its place alone: the draws
  // above and below are the same in every district.
  if (const DistrictLook* look = DistrictLookAt(z)) {
    auto wear = [](MeshRenderer* r, Material* m, Material* fallback) {
      if (r) r->material = m ? m : fallback;
    };
    wear(s.buildingsARenderer, look->building, buildingMat);
    wear(s.buildingsBRenderer, look->facadeB, facadeMatB ? facadeMatB : buildingMat);
    wear(s.codeARenderer, look->code, windowMat);
    wear(s.codeBRenderer, look->code2, windowMat2);
    wear(s.frameRenderer, look->frame, billboardFrameMat);
    if (s.billboardPanel && !look->ads.empty()) {
      const int n = static_cast<int>(look->ads.size());
      s.billboardPanel->material = look->ads[static_cast<size_t>(((ad % n) + n) % n)];
    }
  }

  // Buildings: a row down each side, each box in one of the two facades at random, set back
  // beside the billboard so that it stands clear.
  // Each box starts its facade at another window and floor, picked from where it stands
  // (the segment's place, the side, its number along the side) rather than from the random
  // stream, so that seeded runs replay as before.
  bldA.Clear();
  bldB.Clear();
  const uint32_t here = static_cast<uint32_t>(static_cast<int32_t>(std::lround(z))) * 2654435761u;
  for (float s2 : {-1.0f, 1.0f}) {
    float zc = Random::Range(0.0f, 1.5f);
    uint32_t index = s2 < 0 ? 0u : 1000u;
    while (zc < L - 2.0f) {
      const float h = Random::Range(7.0f, 26.0f);
      const float w = Random::Range(3.0f, 6.5f);
      const float d = Random::Range(3.0f, 4.6f);
      const float cz = zc + d / 2;
      const float push = (s2 == side && std::fabs(cz - L / 2) < 4.0f) ? 4.0f : 0.0f;
      const float gap = Random::Range(0.0f, 4.0f);
      const float r = Random::value();
      // Offices: a pane is an eighth of a floor's 2.5 units wide; flats: five windows a tile.
      const bool offices = r < 0.5f;
      (offices ? bldA : bldB)
          .AddBox({(W / 2 + 3.2f + push + gap + w / 2) * s2, h / 2 - 3.0f, cz}, {w, h, d}, 10.0f, here + index++,
                  offices ? Vec2(1.0f / 16.0f, 0.25f) : Vec2(0.2f, 0.25f));
      zc += d + Random::Range(0.6f, 1.6f);
    }
  }
  bldA.WriteTo(s.buildingsA);
  bldB.WriteTo(s.buildingsB);

  // Code strips: nine lines of "source" on each sidewalk, indented in steps of 0.3.
  codeA.Clear();
  codeB.Clear();
  const float step = L / 9.0f;
  for (float s2 : {-1.0f, 1.0f}) {
    int indent = 0;
    for (int j = 0; j < 9; ++j) {
      const int delta = Random::Range(-1, 2);
      const float w = Random::Range(0.3f, 1.3f);
      const float r = Random::value();
      indent = ClampInt(indent + delta, 0, 3);
      (r < 0.35f ? codeB : codeA)
          .AddBox({(W / 2 + 0.35f + 0.3f * static_cast<float>(indent) + w / 2) * s2, 0.115f, step * static_cast<float>(j) + 1.2f},
                  {w, 0.03f, 0.2f});
    }
  }
  codeA.WriteTo(s.codeA);
  codeB.WriteTo(s.codeB);
}

Material* TrackSpawner::AdMaterial(int i) const {
  const int n = static_cast<int>(adMats.size());
  if (n >= 1) return adMats[static_cast<size_t>(((i % n) + n) % n)];
  return billboardMat;
}

namespace {
Mesh* PartMesh(const TrackSpawner::Segment& s, int part) {
  Mesh* const meshes[] = {s.buildingsA, s.buildingsB, s.codeA, s.codeB};
  return meshes[part];
}
MeshRenderer* PartRenderer(const TrackSpawner::Segment& s, int part) {
  MeshRenderer* const renderers[] = {s.buildingsARenderer, s.buildingsBRenderer, s.codeARenderer, s.codeBRenderer};
  return renderers[part];
}
}  // namespace

void TrackSpawner::BuildSkyline() {
  // In the track's own space, as the segments are; it never dissolves near the lens, as the
  // segments' buildings never came near enough to.
  Node* root = node()->CreateChild("Skyline");
  root->Add<FadeGroup>()->never = true;
  const size_t most[kSkylineParts] = {kMaxBuildings, kMaxBuildings, kMaxCodeLines, kMaxCodeLines};
  for (int part = 0; part < kSkylineParts; ++part)
    for (SkylineMesh& sm : skyline[part]) {
      sm.mesh = MeshPart(root, "SkylinePart", NewDynamicMesh(), nullptr, false, false);
      sm.renderer = root->children().back()->Get<MeshRenderer>();
      sm.renderer->enabled = false;
      Reserve(sm.mesh, most[part] * segments.size());
    }
  skylineOrder_.reserve(segments.size());
}

void TrackSpawner::RebuildSkyline() {
  skylineOrder_.clear();
  for (const Segment& s : segments) skylineOrder_.push_back(&s);
  std::sort(skylineOrder_.begin(), skylineOrder_.end(),
            [](const Segment* a, const Segment* b) { return a->root->localPosition.z < b->root->localPosition.z; });
  for (int part = 0; part < kSkylineParts; ++part) {
    SkylineMesh* looks = skyline[part];
    for (int k = 0; k < kSkylineLooks; ++k) {
      looks[k].mesh->Clear();
      looks[k].renderer->material = nullptr;
    }
    for (const Segment* s : skylineOrder_) {
      MeshRenderer* own = PartRenderer(*s, part);
      const Mesh* from = PartMesh(*s, part);
      if (!own || !from) continue;
      SkylineMesh* into = nullptr;
      for (int k = 0; k < kSkylineLooks && !into; ++k)
        if (looks[k].renderer->material == own->material) into = &looks[k];
      for (int k = 0; k < kSkylineLooks && !into; ++k)
        if (!looks[k].renderer->material) into = &looks[k];
      own->enabled = !into || into->mesh->vertices.size() + from->vertices.size() > 65535;
      if (own->enabled) continue;
      Mesh* m = into->mesh;
      into->renderer->material = own->material;
      const Vec3 at = s->root->localPosition;
      const auto base = static_cast<uint16_t>(m->vertices.size());
      for (const Vec3& p : from->vertices) m->vertices.push_back(p + at);
      m->normals.insert(m->normals.end(), from->normals.begin(), from->normals.end());
      m->uv.insert(m->uv.end(), from->uv.begin(), from->uv.end());
      for (uint16_t i : from->indices) m->indices.push_back(static_cast<uint16_t>(base + i));
    }
    for (int k = 0; k < kSkylineLooks; ++k) {
      Mesh* m = looks[k].mesh;
      looks[k].renderer->enabled = looks[k].renderer->material && !m->indices.empty();
      m->RecalculateBounds();
      m->MarkChanged();
    }
  }
}
