#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/physics.h"
#include "engine/scene.h"

namespace {
// Records every overlap start its node's body reports.
class Recorder : public Component {
 public:
  std::vector<Collider*> entered;
  void OnTriggerEnter(Collider* other) override { entered.push_back(other); }
};

struct PhysicsWorld {
  Scene scene;
  Node* bodyNode;
  Rigidbody* body;
  Recorder* rec;
  PhysicsWorld() {
    bodyNode = scene.CreateNode("Body");
    auto* box = bodyNode->Add<BoxCollider>();
    box->size = {0.9f, 0.8f, 1.0f};
    body = bodyNode->Add<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    rec = bodyNode->Add<Recorder>();
  }
  ~PhysicsWorld() { Physics::Reset(); }
  BoxCollider* Volume(const Vec3& pos, const Vec3& size, Node* parent = nullptr) {
    Node* n = scene.CreateNode("Volume", parent);
    n->localPosition = pos;
    auto* b = n->Add<BoxCollider>();
    b->isTrigger = true;
    b->size = size;
    return b;
  }
  void Pass() { Physics::Step(scene); }
};
}  // namespace

TEST(Physics, OverlapStartIsReportedOnceUntilTheOverlapEnds) {
  PhysicsWorld w;
  BoxCollider* v = w.Volume({0, 0, 3}, {1, 1, 1});
  w.Pass();
  EXPECT_TRUE(w.rec->entered.empty());
  // Into it and staying inside for several passes: one event.
  for (float z : {2.2f, 2.5f, 3.0f, 3.4f}) {
    w.bodyNode->localPosition.z = z;
    w.Pass();
  }
  ASSERT_EQ(w.rec->entered.size(), 1u);
  EXPECT_EQ(w.rec->entered[0], v);
  // Touching faces are not an overlap: leaving to exactly 1 unit away ends it.
  w.bodyNode->localPosition.z = 4.0f;
  w.Pass();
  w.bodyNode->localPosition.z = 3.5f;
  w.Pass();
  EXPECT_EQ(w.rec->entered.size(), 2u);
}

TEST(Physics, SwitchedOffVolumesAndBodiesReportNothing) {
  PhysicsWorld w;
  BoxCollider* v = w.Volume({0, 0, 0}, {1, 1, 1});
  v->node()->SetActive(false);
  w.Pass();
  EXPECT_TRUE(w.rec->entered.empty());
  // Switching it on while the body is inside is a new overlap start.
  v->node()->SetActive(true);
  w.Pass();
  EXPECT_EQ(w.rec->entered.size(), 1u);
  // Off and on again between passes: still the same overlap.
  v->node()->SetActive(false);
  v->node()->SetActive(true);
  w.Pass();
  EXPECT_EQ(w.rec->entered.size(), 1u);
  // A pass with it off forgets the contact.
  v->node()->SetActive(false);
  w.Pass();
  v->node()->SetActive(true);
  w.Pass();
  EXPECT_EQ(w.rec->entered.size(), 2u);
  // Without its own volume, or with the body off, nothing is reported.
  w.body->enabled = false;
  v->node()->SetActive(false);
  w.Pass();
  v->node()->SetActive(true);
  w.Pass();
  EXPECT_EQ(w.rec->entered.size(), 2u);
}

TEST(Physics, VolumesUnderAMovedParentUseTheirWorldPlacement) {
  PhysicsWorld w;
  Node* pool = w.scene.CreateNode("Pool");
  pool->localPosition = {10, 0, 0};
  BoxCollider* v = w.Volume({0, 1.4f, 0}, {2, 2.8f, 1.2f}, pool);
  v->center = {0, 0, 0};
  w.Pass();
  EXPECT_TRUE(w.rec->entered.empty());
  pool->localPosition = {0.5f, -1.0f, 0};
  w.Pass();
  EXPECT_EQ(w.rec->entered.size(), 1u);
}

TEST(Physics, ClosestPointOfABox) {
  PhysicsWorld w;
  Node* parent = w.scene.CreateNode("Parent");
  parent->localPosition = {5, 0, 0};
  parent->localRotation = Euler(0, 90, 0);
  parent->localScale = Vec3(2.0f);
  BoxCollider* v = w.Volume({0, 0, 0}, {1, 1, 1}, parent);
  v->center = {0, 0.5f, 0};
  // The box spans x 4..6, y 0..2, z -1..1 in the world.
  struct Case {
    Vec3 p, expect;
  } cases[] = {{{0, 1, 0}, {4, 1, 0}}, {{5, 5, 5}, {5, 2, 1}}, {{5.5f, 0.5f, -0.25f}, {5.5f, 0.5f, -0.25f}}, {{9, -3, -9}, {6, 0, -1}}};
  for (const Case& c : cases) {
    Vec3 q = v->ClosestPoint(c.p);
    EXPECT_NEAR(q.x, c.expect.x, 1e-4f);
    EXPECT_NEAR(q.y, c.expect.y, 1e-4f);
    EXPECT_NEAR(q.z, c.expect.z, 1e-4f);
  }
  Bounds b = v->WorldBounds();
  EXPECT_NEAR(b.Min().x, 4, 1e-4f);
  EXPECT_NEAR(b.Max().y, 2, 1e-4f);
  EXPECT_NEAR(b.Max().z, 1, 1e-4f);
}

TEST(Physics, AMoveIsSweptSoALongFrameCannotPassThroughAThinVolume) {
  PhysicsWorld w;
  BoxCollider* thin = w.Volume({0, 0, 3}, {2, 1, 0.2f});
  BoxCollider* nearer = w.Volume({0, 0, 1.5f}, {2, 1, 0.2f});
  BoxCollider* aside = w.Volume({3, 0, 2}, {1, 1, 1});
  w.Pass();
  // One move of 6 units straight through both: both reported, nearest first, and neither
  // is kept as touching, so coming back reports them again.
  w.body->MovePosition({0, 0, 6});
  w.Pass();
  ASSERT_EQ(w.rec->entered.size(), 2u);
  EXPECT_EQ(w.rec->entered[0], nearer);
  EXPECT_EQ(w.rec->entered[1], thin);
  w.body->MovePosition({0, 0, 2.5f});
  w.Pass();
  ASSERT_EQ(w.rec->entered.size(), 3u);
  EXPECT_EQ(w.rec->entered[2], thin);
  // The volume at the side is never on the path.
  for (Collider* c : w.rec->entered) EXPECT_NE(c, aside);
}

TEST(Physics, APlacementThatIsNotAMoveIsNotSwept) {
  PhysicsWorld w;
  w.Volume({0, 0, 3}, {2, 1, 0.2f});
  w.Pass();
  // Set straight on the node: the body appears at the far side.
  w.bodyNode->SetPosition({0, 0, 6});
  w.Pass();
  EXPECT_TRUE(w.rec->entered.empty());
  // Moved, then put back elsewhere in the same frame (a reset): the later placement wins.
  w.body->MovePosition({0, 0, 0});
  w.bodyNode->SetPosition({0, 0, 10});
  w.Pass();
  EXPECT_TRUE(w.rec->entered.empty());
}

TEST(Physics, AHandlerMaySwitchOffOrDestroyTheOtherVolumes) {
  PhysicsWorld w;
  BoxCollider* a = w.Volume({0, 0, 0}, {1, 1, 1});
  BoxCollider* b = w.Volume({0, 0, 0}, {1, 1, 1});
  BoxCollider* c = w.Volume({0, 0, 0}, {1, 1, 1});
  class Killer : public Component {
   public:
    Scene* scene = nullptr;
    Collider* first = nullptr;
    Node* destroy = nullptr;
    Node* hide = nullptr;
    void OnTriggerEnter(Collider* other) override {
      if (first) return;
      first = other;
      scene->Destroy(destroy);
      hide->SetActive(false);
    }
  };
  auto* k = w.bodyNode->Add<Killer>();
  k->scene = &w.scene;
  k->destroy = b->node();
  k->hide = c->node();
  w.Pass();
  EXPECT_EQ(k->first, a);
  ASSERT_EQ(w.rec->entered.size(), 1u);
  EXPECT_EQ(w.rec->entered[0], a);
  EXPECT_EQ(Physics::Colliders().size(), 3u);  // the body's own, a and c
}
