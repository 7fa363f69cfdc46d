// The track generator: the box builder, streaming and pools, shapes, the tutorial and close
// calls.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "world.h"

namespace {
using MeshBuilder = TrackSpawner::MeshBuilder;
// With the tutorial marked done a run uses generated rows; the tutorial test below starts from a
// fresh save to get the scripted ones.
const char* kTutorialDone = R"({"best":0,"totalBatteries":0,"runs":0,"bestCombo":0,"tutorialDone":true,"muted":false})";

float Z(const Component* c) { return c->node()->Position().z; }

// Empties the track of every active object, so a test can lay out its own.
void ClearTrack(TrackSpawner& t) {
  // Runs from the back because each release shortens the list; indices still to be visited stay
  // valid. The test before the decrement ends the loop at zero without wrapping the unsigned
  // index.
  for (size_t i = t.activeObstacles.size(); i-- > 0;) t.ReleaseObstacleAt(i);
  for (size_t i = t.activeTokens.size(); i-- > 0;) t.ReleaseTokenAt(i);
}

void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

// ---- Box mesh builder ----------------------------------------------------------------------

TEST(MeshBuilder, UnitCubeAndIndicesOfASecondBox) {
  Mesh* cube = MeshBuilder::CreateCube();
  EXPECT_EQ(cube->name, "NimboCube");
  // Corners are not shared between faces, as each face needs its own normals and texture
  // coordinates: 6 faces of 4 corners give 24, and 6 faces of 2 triangles give 36 indices.
  ASSERT_EQ(cube->vertices.size(), 24u);
  EXPECT_EQ(cube->normals.size(), 24u);
  EXPECT_EQ(cube->uv.size(), 24u);
  EXPECT_EQ(cube->indices.size(), 36u);
  for (auto& v : cube->vertices)
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(std::fabs(v[k]), 0.5f);
  ExpectVec(cube->bounds.Min(), {-0.5f, -0.5f, -0.5f});
  ExpectVec(cube->bounds.Max(), {0.5f, 0.5f, 0.5f});

  MeshBuilder b;
  b.AddBox({0, 0, 0}, {1, 1, 1});
  b.AddBox({5, 0, 0}, {1, 1, 1});
  ASSERT_EQ(b.tri.size(), 72u);
  // The second box's indices must be offset by the 24 vertices of the first. Without the offset
  // its triangles would draw the first box again.
  EXPECT_EQ(b.tri[36], 24);
  EXPECT_EQ(b.tri[37], 25);
  EXPECT_EQ(b.tri[38], 26);
  Mesh* m = b.ToMesh();
  EXPECT_EQ(m->name, "Combined");
  // The last index of two boxes is the last of their 48 vertices.
  EXPECT_EQ(m->indices[71], 47);
}

// Every face's two triangles satisfy (b - a) x (c - a) = normal direction: front-facing from
// outside in our left-handed world, for plain and rotated boxes.
TEST(MeshBuilder, WindingFacesOutwardEvenWhenRotated) {
  // The tilted axis mixes all three coordinates, so turning the corners without turning the
  // normals would fail here.
  for (const Quat& rot : {Identity(), AngleAxis(33.0f, {0.3f, 1, 0.2f})}) {
    MeshBuilder b;
    const Vec3 center{1, 2, 3};
    b.AddBox(center, {2, 0.5f, 4}, rot);
    for (size_t t = 0; t < b.tri.size(); t += 3) {
      const Vec3 a = b.v[b.tri[t]], bb = b.v[b.tri[t + 1]], c = b.v[b.tri[t + 2]];
      const Vec3 cr = glm::cross(bb - a, c - a);
      const Vec3 normal = b.n[b.tri[t]];
      // Both vectors have length one, so a value near 1 means the same direction; a reversed
      // triangle would give about -1.
      EXPECT_GT(glm::dot(glm::normalize(cr), normal), 0.9999f) << "triangle " << t / 3;
      // The normal points away from the centre.
      EXPECT_GT(glm::dot(a - center, normal), 0.0f);
    }
    // The first face is the box's own +X side, turned along with it.
    ExpectVec(b.n[0], rot * Vec3(1, 0, 0));
  }
}

TEST(MeshBuilder, TiledTextureCoordinates) {
  MeshBuilder b;
  b.AddBox({0, 0, 0}, {9, 0.5f, 30}, Identity(), 10.0f);
  // Size divided by the tile of 10: the top is 9 by 30, so it spans 0.9 by 3. The sides run 30
  // along z and 0.5 up, which gives 3 by 0.05.
  const Vec2 top[4] = {{0, 0}, {0, 3}, {0.9f, 3}, {0.9f, 0}};
  const Vec2 side[4] = {{0, 0}, {0, 0.05f}, {3, 0.05f}, {3, 0}};
  for (int k = 0; k < 4; ++k) {
    // Each face has four corners in a row, so 8 to 11 belong to the third face, the top; faces 0
    // and 1 are the two x sides.
    EXPECT_NEAR(b.uv[8 + k].x, top[k].x, 1e-6f);
    EXPECT_NEAR(b.uv[8 + k].y, top[k].y, 1e-6f);
    for (int face : {0, 1}) {
      EXPECT_NEAR(b.uv[4 * face + k].x, side[k].x, 1e-6f);
      EXPECT_NEAR(b.uv[4 * face + k].y, side[k].y, 1e-6f);
    }
  }
  // A tile of zero turns tiling off: each face gets the same fixed corners whatever its size.
  MeshBuilder plain;
  plain.AddBox({0, 0, 0}, {9, 0.5f, 30}, Identity(), 0.0f);
  for (size_t i = 0; i < plain.uv.size(); ++i) EXPECT_EQ(plain.uv[i], MeshBuilder::FaceUV[i % 4]);
}

TEST(MeshBuilder, PatternedBoxesStartEachFaceOnAnotherWholeStepOfTheTile) {
  const Vec3 size{4.4f, 17, 3.6f};
  MeshBuilder plain, same, other;
  // The plain box gives the unshifted coordinates that each patterned face is measured against.
  plain.AddBox({0, 0, 0}, size, Identity(), 10.0f);
  // Two boxes with one pattern in one builder: the second must repeat the first's 24 coordinates,
  // so the choice depends on the pattern and not on what was added before.
  same.AddBox({0, 0, 0}, size, 10.0f, 77, {0.2f, 0.25f});
  same.AddBox({0, 0, 0}, size, 10.0f, 77, {0.2f, 0.25f});
  ASSERT_EQ(same.uv.size(), 48u);
  int differ = 0;
  for (uint32_t pattern = 0; pattern < 40; ++pattern) {
    other.Clear();
    other.AddBox({0, 0, 0}, size, 10.0f, pattern, {0.2f, 0.25f});
    ExpectVec(other.v[5], plain.v[5]);  // the box itself is the same
    for (int f = 0; f < 6; ++f) {
      const Vec2* p = &plain.uv[4 * size_t(f)];
      const Vec2* o = &other.uv[4 * size_t(f)];
      // Corners 0 and 3 are the two horizontal ends of a face. When they have changed places the
      // face is mirrored, and its lower end must be read from corner 3 to find the shift.
      const bool mirrored = o[0].x > o[3].x;
      // Whatever the shift, the face spans the tile as much as before, in whole steps.
      const Vec2 shift = o[mirrored ? 3 : 0] - p[0];
      EXPECT_NEAR(std::fabs(o[3].x - o[0].x), p[3].x - p[0].x, 1e-5f);
      EXPECT_NEAR(o[1].y - o[0].y, p[1].y - p[0].y, 1e-5f);
      // The shift must be a whole number of steps: 0.6 with a step of 0.2 is 3, while 0.5 would be
      // 2.5 and cut through the pattern.
      EXPECT_NEAR(shift.x / 0.2f, std::round(shift.x / 0.2f), 1e-4f);
      EXPECT_NEAR(shift.y / 0.25f, std::round(shift.y / 0.25f), 1e-4f);
      EXPECT_GE(shift.x, 0.0f);
      EXPECT_LT(shift.x, 1.0f);
      if (o[0] != same.uv[4 * size_t(f)]) ++differ;
    }
  }
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(same.uv[i], same.uv[24 + i]) << "the same pattern, the same faces";
  // 40 patterns of 6 faces make 240 comparisons, and more than 180 must differ. Some may match by
  // chance, since the number of steps within a tile is small.
  EXPECT_GT(differ, 40 * 6 * 3 / 4) << "other patterns, other faces";
}

TEST(MeshBuilder, ClearThenWriteLeavesTheMeshEmptyAndKeepsCapacity) {
  MeshBuilder b;
  for (int i = 0; i < 30; ++i) b.AddBox({float(i), 0, 0}, {1, 1, 1});
  Mesh* m = b.ToMesh();
  // Thirty boxes fill 720 vertices. The capacity must survive the empty write, so that refilling
  // the mesh needs no new allocation.
  const size_t cap = m->vertices.capacity();
  const uint32_t version = m->version;
  b.Clear();
  b.WriteTo(m);
  EXPECT_TRUE(m->vertices.empty());
  EXPECT_TRUE(m->indices.empty());
  EXPECT_EQ(m->vertices.capacity(), cap);
  // Emptying counts as a change too, so the version has to rise even though no vertex is left.
  EXPECT_GT(m->version, version);
}

// ---- Streaming and pools -------------------------------------------------------------------

TEST(TrackStreaming, ResetForTheMenuLaysTheRingAndTheFirstRows) {
  World w(kTutorialDone);
  auto& t = w.track();
  ASSERT_EQ(w.gm().State, GameState::Menu);
  ASSERT_EQ(t.segments.size(), 10u);
  // Ten segments of 30 start at -120, so the last one starts at 150 and ends at 180, which is
  // where the next will be placed.
  for (size_t i = 0; i < t.segments.size(); ++i) EXPECT_FLOAT_EQ(t.segments[i].root->Position().z, -120.0f + 30.0f * float(i));
  EXPECT_FLOAT_EQ(t.nextSegZ, 180.0f);
  float first = 1e9f, last = -1e9f;
  for (auto* o : t.activeObstacles) {
    first = std::min(first, Z(o));
    last = std::max(last, Z(o));
  }
  EXPECT_FLOAT_EQ(first, 45.0f);
  EXPECT_LT(last, 150.0f);
  // Rows are laid until the next one would fall at or beyond the horizon, 150 ahead of the runner
  // at the start.
  EXPECT_GE(t.nextRowZ, 150.0f);
  // The 14 + 14 obstacles and 70 tokens are there for the first frame; in the frames after it
  // the pools grow to the most a run can put on the track at once.
  EXPECT_EQ(t.bugPool.size() + t.conflictPool.size() + t.activeObstacles.size(), 28u);
  EXPECT_EQ(t.tokenPool.size() + t.activeTokens.size(), 70u);
  // 176 divided by 12 is 14.7, rounded up to 15 rows. A row has at most two bugs, as one lane
  // stays free, but a wall has three conflicts: hence 30 and 45.
  const TrackSpawner::PoolSizes most = t.MostOnTrack();
  EXPECT_EQ(most.bugs, 30);       // 15 rows in the 176 units from 20 behind to the horizon
  EXPECT_EQ(most.conflicts, 45);  // rows are at least 12 apart at the slowest speed
  EXPECT_EQ(most.tokens, 127);
  // The pools grow from 98 objects to 202 here, spread over the frames, and twelve frames must be
  // enough for it.
  w.Step(12);
  EXPECT_TRUE(t.PoolsFull());
  EXPECT_EQ(t.bugPool.size() + t.conflictPool.size() + t.activeObstacles.size(), 75u);
  EXPECT_EQ(t.tokenPool.size() + t.activeTokens.size(), 127u);

  // A run leaves objects on the track; the next reset takes back every one of them.
  w.gm().StartRun();
  w.Step(300);
  // A copy, because the reset rewrites the live list.
  std::vector<Obstacle*> before = t.activeObstacles;
  t.ResetTrack(false);
  for (auto* o : before) {
    bool stillThere = false;
    for (auto* a : t.activeObstacles) stillThere |= a == o;
    // The reset may take an object from the pool and place it again at once, so just those missing
    // from the new list have to be hidden.
    if (!stillThere) {
      EXPECT_FALSE(o->node()->activeSelf());
    }
  }
  for (auto* o : t.activeObstacles) EXPECT_GE(Z(o), 45.0f);
  EXPECT_TRUE(t.hints.empty());
  EXPECT_EQ(t.TutorialEnd, 0.0f);
  EXPECT_TRUE(t.HintAt(20).empty());
}

TEST(TrackStreaming, RecycleAndReleaseAtExactlyTwentyBehind) {
  World w(kTutorialDone);
  auto& t = w.track();
  w.gm().StartRun();
  Node* runner = w.player().node();
  ClearTrack(t);

  // The first segment spans -120 to -90: with the runner at -70 its end is exactly the cut.
  runner->SetPosition({0, 0.6f, -70.0f});
  // The cut is 20 behind the runner, at -90, and the comparison is strict, so a segment ending
  // exactly there stays.
  t.Update();
  EXPECT_FLOAT_EQ(t.segments[0].root->Position().z, -120.0f);
  EXPECT_FLOAT_EQ(t.nextSegZ, 180.0f);
  runner->SetPosition({0, 0.6f, -69.0f});
  t.Update();
  // With the cut at -89 the segment moves to the old end of the ring at 180, and the end moves on
  // by 30.
  EXPECT_FLOAT_EQ(t.segments[0].root->Position().z, 180.0f);
  EXPECT_FLOAT_EQ(t.nextSegZ, 210.0f);

  // The updates above have laid new rows, which would disturb the counts below.
  ClearTrack(t);
  t.nextRowZ = 1e6f;  // no new rows in the way
  Obstacle* o = t.SpawnObstacle(ObstacleKind::Bug, 0, 0.0f);
  Battery* b = t.SpawnToken({0, 0.9f, 0.0f});
  // Counted after the two spawns, so a release shows as exactly one more.
  const size_t bugs = t.bugPool.size(), tokens = t.tokenPool.size();
  runner->SetPosition({0, 0.6f, 20.0f});
  // The objects stand at 0 and the cut is 20 - 20 = 0: level with the cut is not yet behind it.
  t.Update();
  EXPECT_TRUE(o->node()->activeSelf());
  EXPECT_TRUE(b->node()->activeSelf());
  runner->SetPosition({0, 0.6f, 20.01f});
  t.Update();
  EXPECT_FALSE(o->node()->activeSelf());
  EXPECT_FALSE(b->node()->activeSelf());
  EXPECT_EQ(t.bugPool.size(), bugs + 1);
  EXPECT_EQ(t.tokenPool.size(), tokens + 1);
  EXPECT_TRUE(t.activeObstacles.empty());
  EXPECT_TRUE(t.activeTokens.empty());
}

TEST(TrackStreaming, MenuNeverRecyclesButRowsFollowTheRunner) {
  World w(kTutorialDone);
  auto& t = w.track();
  // At 400 the cut would lie at 380, far beyond the first segment's end at -90, so in a run it
  // would have been recycled.
  w.player().node()->SetPosition({0, 0.6f, 400.0f});
  t.Update();
  EXPECT_FLOAT_EQ(t.segments[0].root->Position().z, -120.0f);
  EXPECT_FLOAT_EQ(t.nextSegZ, 180.0f);
  EXPECT_GT(t.nextRowZ, 150.0f);
  // One update need not lay all the missing rows; after ten more the next row must be at 400 + 150
  // = 550 or beyond.
  for (int i = 0; i < 10; ++i) t.Update();
  EXPECT_GE(t.nextRowZ, 550.0f);
}

TEST(TrackStreaming, PassedOnlyBeyondPointNineAndJudgedOnlyWhilePlaying) {
  World w(kTutorialDone);
  auto& t = w.track();
  Node* runner = w.player().node();
  ClearTrack(t);
  t.nextRowZ = 1e6f;

  // Menu: passed without a judgement, even right after a lane change.
  Obstacle* m = t.SpawnObstacle(ObstacleKind::Bug, 1, 5.0f);
  // A fresh lane change beside a bug one lane away would score during a run, so the zero below is
  // due to the menu state.
  w.player().LastLaneChangeTime = Time::time();
  runner->SetPosition({0, 0.6f, 5.0f + 0.9f});
  t.Update();
  EXPECT_FALSE(m->passed);
  runner->SetPosition({0, 0.6f, 5.95f});
  t.Update();
  EXPECT_TRUE(m->passed);
  EXPECT_EQ(w.gm().BonusScore(), 0);

  // Playing: the same obstacle, already passed, is never judged again.
  w.gm().State = GameState::Playing;
  // The lane change is renewed, so that the passed mark alone keeps the obstacle from scoring.
  w.player().LastLaneChangeTime = Time::time();
  t.Update();
  EXPECT_EQ(w.gm().BonusScore(), 0);

  // A fresh one is judged exactly once.
  Obstacle* p = t.SpawnObstacle(ObstacleKind::Bug, 1, 10.0f);
  // The runner is 1.0 past the obstacle at 10, beyond the limit of 0.9.
  runner->SetPosition({0, 0.6f, 11.0f});
  t.Update();
  EXPECT_TRUE(p->passed);
  EXPECT_EQ(w.gm().BonusScore(), w.gm().nearMissScore);
  t.Update();
  EXPECT_EQ(w.gm().BonusScore(), w.gm().nearMissScore);
}

TEST(TrackStreaming, ClearAheadTakesBothEndsAndLeavesTokens) {
  World w(kTutorialDone);
  auto& t = w.track();
  ClearTrack(t);
  Obstacle* a = t.SpawnObstacle(ObstacleKind::Bug, 0, 5.0f);
  Obstacle* b = t.SpawnObstacle(ObstacleKind::Conflict, 1, 45.0f);
  Obstacle* c = t.SpawnObstacle(ObstacleKind::Conflict, -1, 45.01f);
  Obstacle* before = t.SpawnObstacle(ObstacleKind::Bug, 0, 4.99f);
  Battery* tok = t.SpawnToken({0, 0.9f, 20.0f});
  // The range runs from 5 to 5 + 40 = 45 with both ends included, so 4.99 and 45.01 lie just
  // outside.
  t.ClearAhead(5.0f, 40.0f);
  EXPECT_FALSE(a->node()->activeSelf());
  EXPECT_FALSE(b->node()->activeSelf());
  EXPECT_TRUE(c->node()->activeSelf());
  EXPECT_TRUE(before->node()->activeSelf());
  // The token at 20 is well within the range, but obstacles alone are cleared.
  EXPECT_TRUE(tok->node()->activeSelf());
  ASSERT_EQ(t.activeObstacles.size(), 2u);
  EXPECT_EQ(t.activeTokens.size(), 1u);
}

TEST(TrackStreaming, ReleasingATokenTwiceHidesItButPoolsItOnce) {
  World w(kTutorialDone);
  auto& t = w.track();
  ClearTrack(t);
  Battery* b = t.SpawnToken({0, 0.9f, 10.0f});
  const size_t pooled = t.tokenPool.size();
  t.ReleaseToken(b);
  EXPECT_EQ(t.tokenPool.size(), pooled + 1);
  EXPECT_FALSE(b->node()->activeSelf());
  b->node()->SetActive(true);  // whatever showed it again, the second release only hides it
  t.ReleaseToken(b);
  // A token pooled twice could be handed out twice, and two places on the track would then share
  // one node.
  EXPECT_EQ(t.tokenPool.size(), pooled + 1);
  EXPECT_FALSE(b->node()->activeSelf());
  EXPECT_TRUE(t.activeTokens.empty());
}

TEST(TrackStreaming, EmptyPoolsGrowInsteadOfFailing) {
  World w(kTutorialDone);
  auto& t = w.track();
  ClearTrack(t);
  const size_t bugs = t.bugPool.size();
  // Takes three more than the pool holds, so the last three have to be created on demand.
  for (size_t i = 0; i < bugs + 3; ++i) t.SpawnObstacle(ObstacleKind::Bug, 0, 50.0f + float(i));
  EXPECT_TRUE(t.bugPool.empty());
  ClearTrack(t);
  // The extra ones are kept on release, which leaves the pool three larger.
  EXPECT_EQ(t.bugPool.size(), bugs + 3);
  // Each pool must get back its own kind, or a later spawn would bring out the wrong model.
  for (auto* o : t.bugPool) EXPECT_EQ(o->kind, ObstacleKind::Bug);
  for (auto* o : t.conflictPool) EXPECT_EQ(o->kind, ObstacleKind::Conflict);
}

// ---- Obstacle and token models -------------------------------------------------------------

TEST(TrackModels, SizesVolumesAndWobble) {
  World w(kTutorialDone);
  auto& t = w.track();
  ClearTrack(t);
  Obstacle* bug = t.SpawnObstacle(ObstacleKind::Bug, 0, 30.0f);
  Obstacle* bar = t.SpawnObstacle(ObstacleKind::Conflict, 1, 30.0f);
  auto* bugVol = bug->node()->Get<BoxCollider>();
  auto* barVol = bar->node()->Get<BoxCollider>();
  ASSERT_TRUE(bugVol && barVol);
  EXPECT_TRUE(bugVol->isTrigger);
  ExpectVec(bugVol->size, {2.0f, 2.8f, 1.2f});
  ExpectVec(barVol->size, {2.125f, 0.8f, 0.6f});
  ASSERT_NE(bug->wiggle, nullptr);
  EXPECT_EQ(bug->wiggle->name, "Body");
  EXPECT_EQ(bar->wiggle, nullptr);
  Node* body = bug->wiggle->FindChild("Box");
  ASSERT_NE(body, nullptr);
  // The visible box has the same size as the trigger, so what the player sees is what the runner
  // hits.
  ExpectVec(body->localScale, bugVol->size);
  ASSERT_NE(bug->wiggle->FindChild("Eyes"), nullptr);
  // At 24 vertices a box, the eyes are two boxes in one mesh and the details are four.
  EXPECT_EQ(bug->wiggle->FindChild("Eyes")->Get<MeshRenderer>()->mesh->vertices.size(), 48u);
  EXPECT_EQ(bug->wiggle->FindChild("Details")->Get<MeshRenderer>()->mesh->vertices.size(), 96u);

  t.nextRowZ = 1e6f;
  w.Step(7);
  // The wobble turns the inner body and not the root, which carries the collider.
  EXPECT_NE(bug->wiggle->localRotation, Identity());
  EXPECT_EQ(bug->node()->localRotation, Identity());  // the volume stays still

  Battery* tok = t.SpawnToken({0, 0.9f, 30.0f});
  auto* vol = tok->node()->Get<BoxCollider>();
  ASSERT_TRUE(vol);
  ExpectVec(vol->size, {1.05f, 1.05f, 1.05f});
  Node* box = tok->node()->FindChild("Box");
  ASSERT_TRUE(box && box->Get<Spin>());
  EXPECT_FLOAT_EQ(box->Get<Spin>()->speed, 140.0f);
  EXPECT_FALSE(box->Get<MeshRenderer>()->castShadows);
  const Quat q0 = box->localRotation;
  w.Step();
  EXPECT_NE(box->localRotation, q0);
  // Paused clock, no spin.
  w.gm().SetPaused(true);
  w.gm().State = GameState::Paused;
  // With a time scale of zero the next step has no length, so calling Update directly must add no
  // turn.
  Time::SetTimeScale(0);
  Time::Step(1.0f / 60.0f);
  const Quat q1 = box->localRotation;
  box->Get<Spin>()->Update();
  EXPECT_EQ(box->localRotation, q1);
}

// ---- Row patterns and token shapes ---------------------------------------------------------

namespace {
// A track spawner alone in a scene, with no game manager or runner. No frame is run, so the track
// changes just through the spawn calls a test makes. The reset puts the spawner in its starting
// state, and clearing then removes the rows it laid.
struct Bare {
  Scene scene;
  TrackSpawner* t;
  Bare() {
    ResetGlobals();
    t = scene.CreateNode("Track")->Add<TrackSpawner>();
    t->ResetTrack(false);
    ClearTrack(*t);
  }
  ~Bare() { Physics::Reset(); }
};

// Positions in the order of the active list; the tests index them as the order of spawning.
std::vector<Vec3> TokenPositions(const TrackSpawner& t) {
  std::vector<Vec3> out;
  for (auto* b : t.activeTokens) out.push_back(b->node()->Position());
  return out;
}
}  // namespace

TEST(TrackShapes, ArcsAndLines) {
  Bare b;
  b.t->SpawnTokenArc(-1, 100.0f, 5);
  auto p = TokenPositions(*b.t);
  ASSERT_EQ(p.size(), 5u);
  // The arc spans 2.6 to each side of its centre, so five tokens are 5.2 / 4 = 1.3 apart.
  const float zs[5] = {97.4f, 98.7f, 100.0f, 101.3f, 102.6f};
  // A parabola from 1.0 at the ends to 1.95 at the top: halfway out, a quarter of the rise of 0.95
  // is lost, leaving 1 + 0.7125.
  const float ys[5] = {1.0f, 1.7125f, 1.95f, 1.7125f, 1.0f};
  for (int i = 0; i < 5; ++i) ExpectVec(p[size_t(i)], {-2.5f, ys[i], zs[i]}, 1e-4f);
  ClearTrack(*b.t);

  b.t->SpawnTokenArc(1, 50.0f, 3);
  p = TokenPositions(*b.t);
  ASSERT_EQ(p.size(), 3u);
  ExpectVec(p[0], {2.5f, 1.0f, 47.4f}, 1e-4f);
  ExpectVec(p[1], {2.5f, 1.95f, 50.0f}, 1e-4f);
  ExpectVec(p[2], {2.5f, 1.0f, 52.6f}, 1e-4f);
  ClearTrack(*b.t);

  // A single token has no spacing to divide the span by, and must land at the top of the arc.
  b.t->SpawnTokenArc(0, 10.0f, 1);
  ExpectVec(TokenPositions(*b.t)[0], {0, 1.95f, 10.0f}, 1e-4f);
  ClearTrack(*b.t);

  // Five tokens 1.8 apart from 52.5 end at 59.7, just short of the row at 60.
  b.t->SpawnTokenLine(0, 60.0f - 7.5f, 5);
  p = TokenPositions(*b.t);
  ASSERT_EQ(p.size(), 5u);
  for (int i = 0; i < 5; ++i) ExpectVec(p[size_t(i)], {0, 0.9f, 52.5f + 1.8f * float(i)}, 1e-4f);
  EXPECT_NEAR(p[4].z, 60.0f - 0.3f, 1e-4f);
}

TEST(TrackShapes, SnakeOfEighteen) {
  bool sawStay = false;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    Bare b;
    Random::Seed(seed);
    b.t->lastFree = -1;
    b.t->SpawnTokenSnake(100.0f, 18.0f);
    auto p = TokenPositions(*b.t);
    // 18 units at 2.25 a token give 8.
    ASSERT_EQ(p.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(p[i].z, 100.0f + 2.25f * float(i), 1e-4f);
    int lane = -1;
    for (size_t i = 0; i < 8; ++i) {
      const int l = int(std::lround(p[i].x / 2.5f));
      EXPECT_NEAR(p[i].y, 0.9f, 1e-6f);
      // The lane may change at tokens 3 and 6, and by at most one. The first token must be in the
      // lane that was free before, here -1.
      if (i % 3 != 0 || i == 0) {
        EXPECT_EQ(l, lane) << "seed " << seed << " token " << i;
      } else {
        EXPECT_LE(std::abs(l - lane), 1);
      }
      if (i == 3 && l == -1) sawStay = true;
      lane = l;
    }
    // The last token's lane becomes the free lane, so the next row continues from where the snake
    // led the player.
    EXPECT_EQ(b.t->lastFree, lane);
  }
  EXPECT_TRUE(sawStay);  // a "down" draw at lane -1 stays at -1
  Bare b;
  b.t->SpawnTokenSnake(0.0f, 5.0f);
  // 5 / 2.25 would give barely two tokens, so the minimum applies.
  EXPECT_EQ(b.t->activeTokens.size(), 6u);  // never fewer than six
}

TEST(TrackShapes, WallKeepsTheFreeLaneAndArcsOverIt) {
  int walls = 0;
  // A wall is a rare random row, so seeds are tried until three have come up; the upper limit
  // keeps a generator without walls from looping forever.
  for (uint64_t seed = 1; walls < 3 && seed < 400; ++seed) {
    Bare b;
    Random::Seed(seed);
    // Cycles through the lanes -1, 0 and 1, so the walls are not all tested with the same free
    // lane.
    b.t->lastFree = int(seed % 3) - 1;
    const int before = b.t->lastFree;
    b.t->SpawnPatternRow(80.0f, 0.0f, 1.2f);
    // Three obstacles mark a wall, since other rows block one or two lanes.
    if (b.t->activeObstacles.size() != 3) continue;
    ++walls;
    for (auto* o : b.t->activeObstacles) EXPECT_EQ(o->kind, ObstacleKind::Conflict);
    EXPECT_EQ(b.t->lastFree, before);
    auto p = TokenPositions(*b.t);
    ASSERT_EQ(p.size(), 5u);
    for (auto& q : p) EXPECT_FLOAT_EQ(q.x, 2.5f * float(before));
    EXPECT_NEAR(p[1].y, 1.7125f, 1e-4f);
    EXPECT_NEAR(p[2].y, 1.95f, 1e-4f);
  }
  EXPECT_EQ(walls, 3);
}

TEST(TrackShapes, SpacingWithoutAManagerAndNeverBelowTen) {
  Bare b;
  auto& t = *b.t;
  t.nextRowZ = 0;
  t.rowsSinceBreak = 0;
  // Two ordinary rows are due before the break, so the third call makes it: the first two advance
  // by 12 each and the break by 24.
  t.breakEvery = 2;
  t.SpawnNextRow();
  EXPECT_FLOAT_EQ(t.nextRowZ, 12.0f);
  t.SpawnNextRow();
  EXPECT_FLOAT_EQ(t.nextRowZ, 24.0f);
  t.SpawnNextRow();  // the break
  EXPECT_FLOAT_EQ(t.nextRowZ, 48.0f);
  EXPECT_EQ(t.rowsSinceBreak, 0);
  // The break also draws the number of rows until the next one, from 7 to 11.
  EXPECT_GE(t.breakEvery, 7);
  EXPECT_LE(t.breakEvery, 11);
}

// Many seeded rows at three difficulties: shares within five standard deviations of the
// stated rates, and the free lane's rules hold in every single row.
TEST(TrackPatterns, Statistics) {
  struct Case {
    float d;
  };
  for (Case c : {Case{0.0f}, Case{0.5f}, Case{1.0f}}) {
    Bare b;
    auto& t = *b.t;
    // A fixed seed makes the shares the same on each run, so a failure can be repeated.
    Random::Seed(777);
    // Gives 1.2, 0.93 and 0.66 seconds for the three difficulties, so the check for gaps under 0.9
    // below applies just to the hardest.
    const float gapTime = 1.2f - 0.54f * c.d;
    const int rows = 20000;
    int walls = 0, pairs = 0, singles = 0, bugs = 0, obstacles = 0, lines = 0, arcs = 0, pairArcChances = 0;
    int prevFree = t.lastFree;
    bool prevWasPattern = false;
    for (int i = 0; i < rows; ++i) {
      const int before = t.lastFree;
      t.SpawnPatternRow(100.0f, c.d, gapTime);
      const size_t n = t.activeObstacles.size();
      if (n == 3) {
        ++walls;
        // A wall blocks all lanes and is jumped, so it must leave the free lane as it was. For
        // that reason prevFree needs no update here.
        EXPECT_EQ(t.lastFree, before);
      } else {
        const int free = t.lastFree;
        std::map<int, ObstacleKind> lanes;
        for (auto* o : t.activeObstacles) {
          const int lane = int(std::lround(o->node()->Position().x / 2.5f));
          EXPECT_NE(lane, free) << "a row blocked its free lane";
          lanes[lane] = o->kind;
          ++obstacles;
          bugs += o->kind == ObstacleKind::Bug;
        }
        // Fewer lanes than obstacles would mean that two were put in the same lane.
        EXPECT_EQ(lanes.size(), n);
        if (n == 2) ++pairs;
        else ++singles;
        if (gapTime < 0.9f && prevWasPattern) {
          // When rows follow quickly the player has time for one lane change, so the free lane may
          // move by one at most.
          EXPECT_LE(std::abs(free - prevFree), 1);
        }
        prevFree = free;
        prevWasPattern = true;
        // Tokens: a line in the free lane, an arc over a barrier of a pair row, or nothing.
        if (!t.activeTokens.empty()) {
          const float x = t.activeTokens[0]->node()->Position().x;
          // Tells the two shapes apart by the first token: a line lies at 0.9 throughout, while an
          // arc starts at 1.0.
          if (t.activeTokens[0]->node()->Position().y == 0.9f) {
            ++lines;
            EXPECT_FLOAT_EQ(x, 2.5f * float(free));
            EXPECT_GE(t.activeTokens.size(), 3u);
            EXPECT_LE(t.activeTokens.size(), 5u);
          } else {
            ++arcs;
            EXPECT_EQ(n, 2u);
            EXPECT_EQ(t.activeTokens.size(), 3u);
            EXPECT_EQ(lanes[int(std::lround(x / 2.5f))], ObstacleKind::Conflict);
          }
        }
        if (n == 2) ++pairArcChances;
      }
      // Emptied after each row, so the counts above belong to one row alone.
      ClearTrack(t);
    }
    auto within = [](int k, int n, double p, const char* what, float d) {
      // The standard deviation of a share over n draws. For walls at difficulty 0 it is sqrt(0.06
      // * 0.94 / 20000), about 0.0017, so the share may be off by about 0.0084.
      const double share = double(k) / n, sd = std::sqrt(p * (1 - p) / n);
      EXPECT_NEAR(share, p, 5 * sd) << what << " at d = " << d;
    };
    const float dc = c.d;
    within(walls, rows, 0.06 + 0.10 * dc, "walls", c.d);
    EXPECT_GE(double(walls) / rows, 0.05);
    EXPECT_LE(double(walls) / rows, 0.17);
    // Taken among rows that are not walls: 0.30, 0.56 and 0.82 for the three difficulties.
    within(pairs, rows - walls, 0.3 + 0.52 * dc, "pair rows", c.d);
    // Obstacles in walls were not counted, so this is the share in ordinary rows: 0.5, 0.55 and
    // 0.6.
    within(bugs, obstacles, 1.0 - (0.5 - 0.1 * dc), "BUG share", c.d);
    within(lines, rows - walls, 0.62, "token lines", c.d);
    (void)singles;
    (void)arcs;
    (void)pairArcChances;
  }
}

// ---- Tutorial -------------------------------------------------------------------------------

TEST(Tutorial, LayoutAndHints) {
  World w;  // a fresh save: the first run is the tutorial
  auto& t = w.track();
  w.gm().StartRun();
  ASSERT_TRUE(w.gm().TutorialRun);
  EXPECT_FLOAT_EQ(t.TutorialEnd, 175.0f);
  // Keyed by z and sorted, so the last entry is the farthest row. Exact float keys work because
  // the scripted positions are whole numbers.
  std::map<float, std::vector<std::pair<int, ObstacleKind>>> rows;
  for (auto* o : t.activeObstacles)
    rows[Z(o)].push_back({int(std::lround(o->node()->Position().x / 2.5f)), o->kind});
  // Checked first, because indexing the map with a missing key would quietly add an empty row.
  ASSERT_TRUE(rows.count(75.0f) && rows.count(118.0f) && rows.count(160.0f));
  EXPECT_EQ(rows[75.0f].size(), 1u);
  EXPECT_EQ(rows[75.0f][0], std::make_pair(0, ObstacleKind::Bug));
  EXPECT_EQ(rows[118.0f].size(), 3u);
  EXPECT_EQ(rows[160.0f].size(), 2u);
  // Nothing beyond the script until the runner comes within view of 205.
  EXPECT_EQ(rows.rbegin()->first, 160.0f);
  EXPECT_FLOAT_EQ(t.nextRowZ, 205.0f);
  // From 60 the view reaches 60 + 150 = 210, just enough to bring in the row at 205.
  w.player().node()->SetPosition({0, 0.6f, 60.0f});
  t.FillRows();
  float firstGenerated = 1e9f;
  for (auto* o : t.activeObstacles)
    if (Z(o) > 160.0f) firstGenerated = std::min(firstGenerated, Z(o));
  EXPECT_FLOAT_EQ(firstGenerated, 205.0f);
  int scripted = 0;
  for (auto* b : t.activeTokens) scripted += Z(b) < 175.0f;
  // The counts of the four scripted groups of tokens, 23 in all; tokens of generated rows lie
  // beyond 175 and are left out.
  EXPECT_EQ(scripted, 6 + 4 + 9 + 4);

  struct H {
    float z;
    const char* key;
  };
  // Sampled at and around the ends of the ranges: 40 still shows the first hint, while 40.5 falls
  // in the gap before the next.
  for (H h : {H{0, "hint_tokens"}, H{40, "hint_tokens"}, H{40.5f, ""}, H{48, "hint_bug"}, H{76, "hint_bug"},
              H{100, "hint_conflict"}, H{161, "hint_bug"}, H{170, ""}})
    EXPECT_EQ(t.HintAt(h.z), h.key) << "at " << h.z;
}

// ---- Close calls ----------------------------------------------------------------------------

TEST(CloseCalls, Boundaries) {
  World w(kTutorialDone);
  auto& t = w.track();
  w.gm().StartRun();
  ClearTrack(t);
  t.nextRowZ = 1e6f;
  // A clock of exactly 0.5 s, so that 0.42 and 0.3 s before it are exact too.
  Time::Reset();
  // 0.0625 is a power of two, so eight steps add up to 0.5 without rounding.
  for (int i = 0; i < 8; ++i) Time::Step(0.0625f);
  const float now = Time::time();
  ASSERT_EQ(now, 0.5f);
  // The cases at the limits mean something just when this subtraction gives back the same float,
  // so it is checked first.
  ASSERT_EQ(now - (now - 0.42f), 0.42f);
  ASSERT_EQ(now - (now - 0.3f), 0.3f);

  struct Case {
    ObstacleKind kind;
    float x;
    float since;  // seconds since the lane change or jump
    int points;
  };
  const int nm = w.gm().nearMissScore, pj = w.gm().perfectJumpScore;
  // A bug scores for a lane change under 0.42 s ago when it is up to about a lane from the runner:
  // 2.5 counts and 5.0 does not. A conflict scores for a jump under 0.3 s ago and must be in the
  // runner's lane: 1.49 counts and 2.5 does not. Both time limits are strict.
  for (Case c : {Case{ObstacleKind::Bug, 2.5f, 0.41f, nm}, Case{ObstacleKind::Bug, 2.5f, 0.42f, 0},
                 Case{ObstacleKind::Bug, 5.0f, 0.0f, 0}, Case{ObstacleKind::Bug, 2.99f, 0.1f, nm},
                 Case{ObstacleKind::Bug, 0.0f, 0.1f, nm}, Case{ObstacleKind::Conflict, 0.0f, 0.29f, pj},
                 Case{ObstacleKind::Conflict, 0.0f, 0.3f, 0}, Case{ObstacleKind::Conflict, 2.5f, 0.0f, 0},
                 Case{ObstacleKind::Conflict, 1.49f, 0.1f, pj}}) {
    Obstacle* o = t.SpawnObstacle(c.kind, 0, 10.0f);
    // Spawning takes whole lanes, so the obstacle is moved afterwards to distances such as 2.99
    // and 1.49.
    o->node()->SetPosition({c.x, 0, 10.0f});
    // The action that does not belong to the kind is set 10.5 s back, so it cannot earn the points
    // by mistake.
    w.player().LastLaneChangeTime = c.kind == ObstacleKind::Bug ? now - c.since : -10.0f;
    w.player().LastJumpTime = c.kind == ObstacleKind::Conflict ? now - c.since : -10.0f;
    // The bonus adds up over the cases, so each one is judged by the difference.
    const int before = w.gm().BonusScore();
    t.CheckCloseCall(o, 0.0f, &w.gm());
    EXPECT_EQ(w.gm().BonusScore() - before, c.points) << "x " << c.x << " since " << c.since;
    ClearTrack(t);
  }
}
