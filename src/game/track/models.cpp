// The pooled things on the track, all made of boxes: a BUG, a CONFLICT barrier and a token,
// and the small building helpers the street shares with them.
#include "engine/physics.h"
#include "game/track/track_spawner.h"

namespace {
BoxCollider* AddTrigger(Node* n, const Vec3& center, const Vec3& size) {
  auto* c = n->Add<BoxCollider>();
  c->isTrigger = true;
  c->center = center;
  c->size = size;
  return c;
}
}  // namespace

Obstacle* TrackSpawner::MakeObstacle(ObstacleKind kind) {
  const bool bug = kind == ObstacleKind::Bug;
  Node* root = (poolRoot ? poolRoot : node())->CreateChild(bug ? "Bug" : "Conflict");
  auto* o = root->Add<Obstacle>();
  o->kind = kind;
  if (bug) {
    const float w = 0.8f * laneWidth;
    AddTrigger(root, {0, 1.4f, 0}, {w, 2.8f, 1.2f});
    // Everything visible hangs under "Body", which wobbles; the volume stays still.
    Node* body = root->CreateChild("Body");
    o->wiggle = body;
    // Near the lens the eyes, the antennae and the name dissolve with the body.
    auto* group = body->Add<FadeGroup>();
    group->center = {0, 1.4f, 0};
    group->size = {w, 2.8f, 1.2f};
    Box(body, {0, 1.4f, 0}, {w, 2.8f, 1.2f}, blockMat, true);

    // The eyes and the details are the same on every BUG: built once, shared by all.
    if (!bugEyes_) {
      obstacleMb.Clear();
      obstacleMb.AddBox({-0.42f, 2.15f, -0.62f}, {0.34f, 0.34f, 0.06f});
      obstacleMb.AddBox({0.42f, 2.15f, -0.62f}, {0.34f, 0.34f, 0.06f});
      bugEyes_ = obstacleMb.ToMesh();

      obstacleMb.Clear();
      obstacleMb.AddBox({-0.38f, 2.12f, -0.66f}, {0.14f, 0.16f, 0.04f});
      obstacleMb.AddBox({0.46f, 2.12f, -0.66f}, {0.14f, 0.16f, 0.04f});
      // Antennae leaning outwards.
      obstacleMb.AddBox({-0.35f, 3.05f, -0.2f}, {0.07f, 0.55f, 0.07f}, AngleAxis(22.0f, {0, 0, 1}));
      obstacleMb.AddBox({0.35f, 3.05f, -0.2f}, {0.07f, 0.55f, 0.07f}, AngleAxis(-22.0f, {0, 0, 1}));
      bugDetails_ = obstacleMb.ToMesh();
    }
    MeshPart(body, "Eyes", bugEyes_, eyeMat, false, false);
    MeshPart(body, "Details", bugDetails_, darkMat, false, false);

    Label(body, "BUG", {0, 1.25f, -0.62f}, 0.12f, Color(1, 1, 1, 1));
  } else {
    const float w = 0.85f * laneWidth;
    AddTrigger(root, {0, 0.4f, 0}, {w, 0.8f, 0.6f});
    auto* group = root->Add<FadeGroup>();
    group->center = {0, 0.4f, 0};
    group->size = {w, 0.8f, 0.6f};
    Box(root, {0, 0.4f, 0}, {w, 0.8f, 0.6f}, barrierMat, true);
    Label(root, "<<<<<<< HEAD\nCONFLICT", {0, 0.42f, -0.32f}, 0.032f, Color(0.08f, 0.06f, 0.02f, 1));
  }
  root->SetActive(false);
  return o;
}

Battery* TrackSpawner::MakeToken() {
  Node* root = (poolRoot ? poolRoot : node())->CreateChild("Token");
  auto* b = root->Add<Battery>();
  // The volume is generous: a token is easier to take than to see.
  AddTrigger(root, {0, 0, 0}, {1.05f, 1.05f, 1.05f});
  Node* box = Box(root, {0, 0, 0}, {0.45f, 0.45f, 0.45f}, batteryMat, false);
  box->localRotation = Euler(45.0f, 0.0f, 45.0f);  // 45 about z, then 45 about x
  auto* spin = box->Add<Spin>();
  spin->axis = {0, 1, 0};
  spin->speed = 140.0f;
  root->SetActive(false);
  return b;
}

Node* TrackSpawner::Box(Node* parent, const Vec3& localPos, const Vec3& size, Material* mat, bool castShadows) {
  Node* n = parent->CreateChild("Box");
  n->localPosition = localPos;
  n->localScale = size;
  auto* r = n->Add<MeshRenderer>();
  r->mesh = cube;
  r->material = mat;
  r->castShadows = castShadows;
  r->receiveShadows = true;
  return n;
}

Mesh* TrackSpawner::MeshPart(Node* parent, const std::string& name, Mesh* mesh, Material* mat, bool castShadows,
                             bool receiveShadows) {
  Node* n = parent->CreateChild(name);
  auto* r = n->Add<MeshRenderer>();
  r->mesh = mesh;
  r->material = mat;
  r->castShadows = castShadows;
  r->receiveShadows = receiveShadows;
  return mesh;
}

Mesh* TrackSpawner::NewDynamicMesh() {
  Mesh* m = Assets::NewMesh("SegmentDynamic");
  m->dynamic = true;
  return m;
}

TextMesh* TrackSpawner::Label(Node* parent, const std::string& text, const Vec3& localPos, float charSize,
                              const Color& color) {
  if (!brandFont) return nullptr;
  Node* n = parent->CreateChild("Label");
  n->localPosition = localPos;
  auto* t = n->Add<TextMesh>();
  t->font = brandFont;
  t->text = text;
  t->fontSize = 64;
  t->characterSize = charSize;
  t->anchor = TextAnchor::MiddleCenter;
  t->alignment = TextAlignment::Center;
  t->color = color;
  t->material = textMat ? textMat : brandFont->material;
  t->castShadows = false;
  t->receiveShadows = false;
  return t;
}
