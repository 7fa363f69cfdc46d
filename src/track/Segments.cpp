// Road segments: the fixed street of one segment and the dressing rolled at each placement.
#include "track/TrackSpawner.h"

TrackSpawner::Segment TrackSpawner::BuildSegment() {
  Segment s;
  s.root = node()->CreateChild("Segment");
  const float W = RoadWidth(), L = segmentLength;
  mb.Clear();
  mb.AddBox({0, -0.25f, L / 2}, {W, 0.5f, L}, Identity(), 10.0f);
  MeshPart(s.root, "Road", mb.ToMesh(), groundMat, false, true);
  return s;
}

void TrackSpawner::PlaceSegment(Segment& s, float z) {
  s.root->SetPosition({0.0f, 0.0f, z});
  segCounter += 1;
}

Material* TrackSpawner::AdMaterial(int) const { return billboardMat; }
