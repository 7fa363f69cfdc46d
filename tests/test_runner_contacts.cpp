#include <gtest/gtest.h>

#include "game/track/track_components.h"
#include "world.h"

namespace {
constexpr const char* kTutorialDone = R"({"tutorialDone":true})";

// Track objects placed by hand, built like the pooled ones: a root at the lane centre on the
// ground with its marker and a trigger box.
struct ContactWorld : World {
  explicit ContactWorld(const char* save = kTutorialDone) : World(save) {}
  Node* Placed(const char* name, const Vec3& at, const Vec3& center, const Vec3& size) {
    Node* n = scene->CreateNode(name);
    n->localPosition = at;
    auto* box = n->Add<BoxCollider>();
    box->isTrigger = true;
    box->center = center;
    box->size = size;
    return n;
  }
  Battery* Token(const Vec3& at) {
    Node* n = Placed("Token", at, {0, 0, 0}, Vec3(1.05f));
    return n->Add<Battery>();
  }
  Obstacle* Bug(float lane, float z, float depth = 1.2f) {
    Node* n = Placed("Bug", {lane * 2.5f, 0, z}, {0, 1.4f, 0}, {2.0f, 2.8f, depth});
    auto* o = n->Add<Obstacle>();
    o->kind = ObstacleKind::Bug;
    return o;
  }
  Obstacle* Conflict(float lane, float z) {
    Node* n = Placed("Conflict", {lane * 2.5f, 0, z}, {0, 0.4f, 0}, {2.125f, 0.8f, 0.6f});
    auto* o = n->Add<Obstacle>();
    o->kind = ObstacleKind::Conflict;
    return o;
  }
  void Run() {
    gm().StartRun();
    Step();
  }
  // Steps until the runner's z passes z (or the frame budget runs out).
  void RunTo(float z, int budget = 600) {
    while (player().node()->Position().z < z && budget-- > 0 && gm().State == GameState::Playing) Step();
  }
};
}  // namespace

TEST(RunnerContacts, TokenIsCollectedAndHandedBack) {
  ContactWorld w;
  w.Run();
  Battery* b = w.Token({0, 0.9f, 4});
  w.RunTo(6);
  EXPECT_EQ(w.gm().Batteries, 1);
  EXPECT_EQ(w.gm().Combo, 1);
  EXPECT_FALSE(b->node()->activeSelf());
  EXPECT_EQ(w.gm().State, GameState::Playing);
}

TEST(RunnerContacts, TokenTouchedWhileInvulnerableIsCollected) {
  ContactWorld w;
  w.Run();
  w.player().Revive();
  ASSERT_TRUE(w.player().Invulnerable());
  w.Token({0, 0.9f, 3});
  w.RunTo(5);
  EXPECT_TRUE(w.player().Invulnerable());
  EXPECT_EQ(w.gm().Batteries, 1);
}

TEST(RunnerContacts, ObstacleTouchedWhileInvulnerableIsHarmlessThenAndLater) {
  ContactWorld w;
  w.Run();
  w.player().invulnerable = 0.5f;
  // A long block: the runner enters it while invulnerable and is still inside when the
  // invulnerability has run out.
  w.Bug(0, 12, 20);
  w.RunTo(4);
  EXPECT_TRUE(w.player().Invulnerable());
  w.RunTo(12);
  EXPECT_FALSE(w.player().Invulnerable());
  EXPECT_EQ(w.gm().State, GameState::Playing);
  w.Step(30);
  EXPECT_LT(w.player().node()->Position().z, 22);  // still inside
  EXPECT_EQ(w.gm().State, GameState::Playing);
}

TEST(RunnerContacts, ObstacleCrashesTheRunAtTheClosestPoint) {
  ContactWorld w;
  w.Run();
  Obstacle* o = w.Conflict(0, 5);
  (void)o;
  w.RunTo(8);
  EXPECT_EQ(w.gm().State, GameState::Dying);
  EXPECT_TRUE(w.player().crashed);
  EXPECT_FALSE(w.player().depletedPose);
  // Stopped where it was hit: just into the barrier's near face.
  float z = w.player().node()->Position().z;
  EXPECT_GT(z, 5 - 0.3f - 0.5f);
  EXPECT_LT(z, 5 - 0.3f - 0.5f + 10.0f / 60.0f + 1e-3f);
}

TEST(RunnerContacts, TwoContactsInOneFrameOneOfThemFatal) {
  // The same box twice: entered in the same frame, delivered in the engine's order.
  {
    ContactWorld w;
    w.Run();
    Battery* b = w.Token({0, 0.7f, 5});
    w.Placed("Hazard", {0, 0.7f, 5}, {0, 0, 0}, Vec3(1.05f))->Add<Obstacle>();
    w.RunTo(7);
    EXPECT_EQ(w.gm().Batteries, 1);  // the token first, then the crash
    EXPECT_FALSE(b->node()->activeSelf());
    EXPECT_EQ(w.gm().State, GameState::Dying);
  }
  {
    ContactWorld w;
    w.Run();
    w.Placed("Hazard", {0, 0.7f, 5}, {0, 0, 0}, Vec3(1.05f))->Add<Obstacle>();
    Battery* b = w.Token({0, 0.7f, 5});
    w.RunTo(7);
    EXPECT_EQ(w.gm().State, GameState::Dying);
    EXPECT_EQ(w.gm().Batteries, 0);  // the crash ended the run: the token is ignored
    EXPECT_TRUE(b->node()->activeSelf());
  }
}

TEST(RunnerContacts, MarkerOnAnAncestorAndVolumesWithoutMarkers) {
  ContactWorld w;
  w.Run();
  // The token's marker sits on the parent of the node with the box.
  Node* root = w.scene->CreateNode("TokenRoot");
  root->localPosition = {0, 0.9f, 3};
  root->Add<Battery>();
  Node* child = root->CreateChild("Volume");
  child->Add<BoxCollider>()->size = Vec3(1.05f);
  // A box with no marker (a kerb, a building) is ignored.
  w.Placed("Kerb", {0, 0, 6}, {0, 0.5f, 0}, {3, 1, 1});
  w.RunTo(8);
  EXPECT_EQ(w.gm().Batteries, 1);
  EXPECT_FALSE(root->activeSelf());
  EXPECT_EQ(w.gm().State, GameState::Playing);
}

TEST(RunnerContacts, IgnoredOutsidePlaying) {
  ContactWorld w;
  ASSERT_EQ(w.gm().State, GameState::Menu);
  Battery* b = w.Token({0, 0.9f, 0});
  w.Bug(0, 0.5f);
  w.Step(5);
  EXPECT_EQ(w.gm().State, GameState::Menu);
  EXPECT_EQ(w.gm().Batteries, 0);
  EXPECT_TRUE(b->node()->activeSelf());
}

TEST(RunnerContacts, RunnerVolumeMissesTheNextLaneAndClearsABarrierWithAJump) {
  // Running straight past BUGs and tokens in both neighbouring lanes touches nothing.
  {
    ContactWorld w;
    w.Run();
    w.Bug(-1, 6);
    w.Bug(1, 9);
    Battery* t = w.Token({2.5f, 0.9f, 12});
    w.RunTo(16);
    EXPECT_EQ(w.gm().State, GameState::Playing);
    EXPECT_TRUE(t->node()->activeSelf());
  }
  // A default jump clears a barrier, taken at any time from the latest to the earliest that
  // works at the start speed, and picks up the arc of tokens over it.
  for (float lead : {1.6f, 2.5f, 4.6f}) {
    SCOPED_TRACE(lead);
    ContactWorld w;
    w.Run();
    w.Conflict(0, 10);
    for (float dz : {-2.6f, 0.0f, 2.6f}) w.Token({0, dz == 0 ? 1.95f : 1.0f, 10 + dz});
    w.RunTo(10 - lead);
    w.player().Jump();
    w.RunTo(14);
    EXPECT_EQ(w.gm().State, GameState::Playing);
    EXPECT_GE(w.gm().Batteries, 2);
  }
  // Too early or too late, the same barrier crashes the run.
  for (float lead : {0.6f, 6.0f}) {
    SCOPED_TRACE(lead);
    ContactWorld w;
    w.Run();
    w.Conflict(0, 10);
    w.RunTo(10 - lead);
    w.player().Jump();
    w.RunTo(14);
    EXPECT_EQ(w.gm().State, GameState::Dying);
  }
}
