#include "scene/scene_assets.h"

// The cat, built of boxes of the unit cube.
namespace {
struct CatBuilder {
  const SceneAssets& a;
  CatRig& rig;
  // A box of the cat: a node scaled to size showing the unit cube.
  Node* Box(Node* parent, const char* name, Vec3 pos, Vec3 size, Material* mat, const Quat& rot = Identity()) {
    Node* n = parent->CreateChild(name);
    n->localPosition = pos;
    n->localRotation = rot;
    n->localScale = size;
    if (a.cube && mat) {
      auto* r = n->Add<MeshRenderer>();
      r->mesh = a.cube;
      r->material = mat;
      r->castShadows = true;
      r->receiveShadows = true;
      rig.renderers.push_back(r);
    }
    return n;
  }
};
}  // namespace

CatRig BuildCatRig(Node* runner, const SceneAssets& a) {
  CatRig rig;
  CatBuilder b{a, rig};
  // The runner floats 0.6 above the road; the body hangs around that point and the paws
  // reach down to the road. The cat looks along +z.
  rig.visual = runner->CreateChild("Visual");
  Node* v = rig.visual;
  // The camera's subject: its paws and tail never dissolve, however they lie after a crash.
  v->Add<FadeGroup>()->never = true;
  b.Box(v, "Torso", {0, -0.07f, -0.02f}, {0.42f, 0.36f, 0.78f}, a.catFur);
  b.Box(v, "Belly", {0, -0.245f, 0.0f}, {0.32f, 0.06f, 0.6f}, a.catCream);
  b.Box(v, "Chest", {0, -0.08f, 0.37f}, {0.28f, 0.26f, 0.06f}, a.catCream);

  rig.head = v->CreateChild("Head");
  Node* h = rig.head;
  h->localPosition = {0, 0.17f, 0.42f};
  b.Box(h, "Skull", {0, 0.06f, 0.1f}, {0.44f, 0.36f, 0.36f}, a.catFur);
  b.Box(h, "Muzzle", {0, -0.05f, 0.285f}, {0.24f, 0.13f, 0.05f}, a.catCream);
  b.Box(h, "Nose", {0, 0.01f, 0.31f}, {0.07f, 0.05f, 0.03f}, a.catNose);
  for (float s : {-1.0f, 1.0f}) {
    b.Box(h, "Eye", {0.1f * s, 0.1f, 0.285f}, {0.11f, 0.1f, 0.02f}, a.catEye);
    b.Box(h, "Pupil", {0.1f * s, 0.1f, 0.297f}, {0.035f, 0.085f, 0.01f}, a.catDark);
    // Ears: a wide base and a narrow tip, leaning out.
    Quat lean = AngleAxis(-14.0f * s, {0, 0, 1});
    Node* ear = h->CreateChild("Ear");
    ear->localPosition = {0.14f * s, 0.25f, 0.04f};
    ear->localRotation = lean;
    b.Box(ear, "EarBase", {0, 0.03f, 0}, {0.15f, 0.08f, 0.07f}, a.catFur);
    b.Box(ear, "EarTip", {0, 0.1f, 0}, {0.08f, 0.08f, 0.07f}, a.catFur);
    b.Box(ear, "EarInner", {0, 0.05f, 0.037f}, {0.07f, 0.08f, 0.01f}, a.catNose);
    for (float t : {-1.0f, 1.0f})
      b.Box(h, "Whisker", {0.2f * s, -0.035f + 0.025f * t, 0.3f}, {0.16f, 0.008f, 0.008f}, a.catDark,
            AngleAxis(8.0f * s * t, {0, 0, 1}));
  }

  // The tail: five segments, each a child of the one before, curling up from the rump.
  Node* parent = v;
  Vec3 at{0, 0.03f, -0.4f};
  for (int i = 0; i < 5; ++i) {
    Node* seg = parent->CreateChild("Tail");
    seg->localPosition = at;
    seg->localRotation = Euler(i == 0 ? 38.0f : 13.0f, 0, 0);
    b.Box(seg, "TailBox", {0, 0, -0.08f}, {0.09f - 0.006f * i, 0.09f - 0.006f * i, 0.18f}, i == 4 ? a.catDark : a.catFur);
    rig.tailSegments.push_back(seg);
    parent = seg;
    at = {0, 0, -0.16f};
  }

  // Paws, front pair first: a leg and a cream foot each, the foot's sole on the road.
  const Vec3 pawAt[4] = {{-0.13f, -0.3f, 0.26f}, {0.13f, -0.3f, 0.26f}, {-0.13f, -0.3f, -0.28f}, {0.13f, -0.3f, -0.28f}};
  for (const Vec3& p : pawAt) {
    Node* paw = v->CreateChild("Paw");
    paw->localPosition = p;
    b.Box(paw, "Leg", {0, -0.08f, 0}, {0.11f, 0.28f, 0.11f}, a.catFur);
    b.Box(paw, "Foot", {0, -0.25f, 0.02f}, {0.13f, 0.07f, 0.15f}, a.catCream);
    rig.paws.push_back(paw);
  }
  return rig;
}
