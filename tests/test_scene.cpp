// The scene's lifecycle: when a component starts.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene.h"

namespace {
struct Counted : Component {
  int starts = 0;
  void Start() override { ++starts; }
};
}  // namespace

// A component starts once, on the first frame that finds it both switched on and on an active
// node, whichever of the two comes last; the ones that sleep on inactive nodes by the hundred
// and the ones switched off wait for each other in no way.
TEST(Scene, AComponentStartsOnTheFirstFrameItIsSwitchedOnAndActive) {
  Scene scene;
  Node* pool = scene.CreateNode("Pool");
  pool->SetActive(false);
  std::vector<Counted*> sleeping;
  for (int i = 0; i < 200; ++i) sleeping.push_back(pool->CreateChild("Item")->Add<Counted>());
  Node* street = scene.CreateNode("Street");
  Counted* off = street->Add<Counted>();
  off->enabled = false;
  Counted* offAndAsleep = pool->CreateChild("Spare")->Add<Counted>();
  offAndAsleep->enabled = false;
  Counted* on = street->Add<Counted>();

  scene.Frame();
  scene.Frame();
  EXPECT_EQ(on->starts, 1);
  EXPECT_EQ(off->starts, 0);
  EXPECT_EQ(sleeping.front()->starts, 0);

  // Switched on while nothing else moves: it starts, and only it.
  off->enabled = true;
  scene.Frame();
  EXPECT_EQ(off->starts, 1);
  EXPECT_EQ(sleeping.front()->starts, 0);

  // Switched on while its node sleeps: it waits for the node.
  offAndAsleep->enabled = true;
  scene.Frame();
  EXPECT_EQ(offAndAsleep->starts, 0);

  // A component switched off, then destroyed while it waits, is not looked at again.
  Node* gone = street->CreateChild("Gone");
  gone->Add<Counted>()->enabled = false;
  scene.Frame();
  scene.Destroy(gone);
  scene.Frame();

  // The pool wakes: everything in it starts, the spare switched on before too.
  pool->SetActive(true);
  scene.Frame();
  scene.Frame();
  for (Counted* c : sleeping) ASSERT_EQ(c->starts, 1);
  EXPECT_EQ(offAndAsleep->starts, 1);
  EXPECT_EQ(on->starts, 1);
  EXPECT_EQ(off->starts, 1);

  // A component switched off and on again after it started does not start again.
  off->enabled = false;
  scene.Frame();
  off->enabled = true;
  scene.Frame();
  EXPECT_EQ(off->starts, 1);
}
