// Streaming: the segment ring leap-frogs ahead of the runner, rows are topped up to the view
// distance, and whatever falls 20 behind goes back to its pool. Nothing here is ever destroyed.
#include "game/track/track_spawner.h"

#include <algorithm>
#include <cmath>

#include "engine/random.h"
#include "engine/time.h"
#include "game/rules/game_manager.h"

namespace {
const std::string kEmission = "_EmissionColor";
}

void TrackSpawner::Awake() {
  // The handler tests the font it is given, so it can be hooked before the scene hands us ours.
  fontTicket_ = Font::TextureRebuilt().Subscribe([this](Font* f) { OnFontRebuilt(f); });
}

void TrackSpawner::Start() {
  // The scene assigns the materials, the font and the sky after adding us, so the work that
  // needs them waits for the first frame.
  SyncFontTexture();
  BuildBackdrop();
}

void TrackSpawner::OnDestroy() {
  if (fontTicket_) Font::TextureRebuilt().Unsubscribe(fontTicket_);
  fontTicket_ = 0;
}

void TrackSpawner::EnsureBuilt() {
  if (built) return;
  built = true;
  cube = MeshBuilder::CreateCube();
  poolRoot = node()->CreateChild("Pool");

  // The frames pulse together through one private copy of their material.
  if (billboardFrameMat) {
    Material* original = billboardFrameMat;
    billboardFrameMat = Assets::CopyMaterial(*billboardFrameMat);
    frameEmission = billboardFrameMat->GetColor(kEmission);
    for (DistrictLook& look : districts)
      if (look.frame == original) look.frame = billboardFrameMat;
  }
  // So do the districts' frames, each through a copy of its own (one copy for a material that
  // several districts share).
  districtFrameEmission_.assign(districts.size(), Color::Clear());
  std::vector<std::pair<Material*, Material*>> copies;
  for (size_t i = 0; i < districts.size(); ++i) {
    Material*& frame = districts[i].frame;
    if (!frame || frame == billboardFrameMat) continue;
    auto seen = std::find_if(copies.begin(), copies.end(), [frame](const auto& c) { return c.first == frame; });
    if (seen == copies.end()) {
      copies.emplace_back(frame, Assets::CopyMaterial(*frame));
      seen = copies.end() - 1;
    }
    frame = seen->second;
    districtFrameEmission_[i] = frame->GetColor(kEmission);
  }

  const int count = static_cast<int>(std::ceil((viewDistance + 50.0f) / segmentLength)) + 3;
  segments.reserve(static_cast<size_t>(count));
  hints.reserve(8);  // the tutorial's four spans, laid without allocating at the start of a run
  for (int i = 0; i < count; ++i) segments.push_back(BuildSegment());
  BuildSkyline();

  // The pools end up as big as a run can ever need at once (at least the 14 + 14 and 70 of
  // old), so that no frame of play builds one; the lists have room for all of them, and for
  // a pool that still grows (a scene that changes the tunables) without reallocating at once.
  // The first 14 + 14 and 70 are built now, the rest in the frames after the first (TopUp).
  const PoolSizes most = MostOnTrack();
  poolGoal_ = {std::max(14, most.bugs), std::max(14, most.conflicts), std::max(70, most.tokens)};
  bugPool.reserve(static_cast<size_t>(2 * poolGoal_.bugs));
  conflictPool.reserve(static_cast<size_t>(2 * poolGoal_.conflicts));
  activeObstacles.reserve(static_cast<size_t>(2 * (poolGoal_.bugs + poolGoal_.conflicts)));
  tokenPool.reserve(static_cast<size_t>(2 * poolGoal_.tokens));
  activeTokens.reserve(static_cast<size_t>(2 * poolGoal_.tokens));
  for (int i = 0; i < 14; ++i) {
    bugPool.push_back(MakeObstacle(ObstacleKind::Bug));
    conflictPool.push_back(MakeObstacle(ObstacleKind::Conflict));
  }
  for (int i = 0; i < 70; ++i) tokenPool.push_back(MakeToken());
  poolMade_ = {14, 14, 70};
  updatesSinceBuilt_ = 0;
}

bool TrackSpawner::TopUpPools(int budget) {
  for (; budget > 0 && poolMade_.bugs < poolGoal_.bugs; --budget, ++poolMade_.bugs)
    bugPool.push_back(MakeObstacle(ObstacleKind::Bug));
  for (; budget > 0 && poolMade_.conflicts < poolGoal_.conflicts; --budget, ++poolMade_.conflicts)
    conflictPool.push_back(MakeObstacle(ObstacleKind::Conflict));
  for (; budget > 0 && poolMade_.tokens < poolGoal_.tokens; --budget, ++poolMade_.tokens) tokenPool.push_back(MakeToken());
  return PoolsFull();
}

TrackSpawner::PoolSizes TrackSpawner::MostOnTrack() const {
  // Rows are at least 10 apart, and further while the run is slow: the spacing is the time
  // between rows at the speed the runner will have there. It is sampled along the whole
  // curve (it flattens out long before 20000).
  const GameManager* gm = GameManager::I;
  float minSpacing = 1e9f, maxSpacing = 10.0f;
  for (float z = 0.0f; z <= 20000.0f; z += 1.0f) {
    const float d = gm ? gm->DifficultyAt(z) : 0.0f;
    const float s = gm ? gm->SpeedAt(z) : 10.0f;
    const float spacing = std::max(10.0f, (1.2f - 0.54f * Clamp01(d)) * s);
    minSpacing = std::min(minSpacing, spacing);
    maxSpacing = std::max(maxSpacing, spacing);
  }
  if (!gm) minSpacing = 10.0f;
  // Obstacles live from 20 behind the runner to the rows just short of the horizon; in the
  // frame that tops the rows up, the runner may have moved by one long frame (a quarter of a
  // second at top speed) before the ones behind are let go.
  const float topSpeed = gm ? std::max(gm->maxSpeed, gm->baseSpeed) : 25.0f;
  const float span = viewDistance + 20.0f + topSpeed * 0.25f;
  const int rows = static_cast<int>(std::floor(span / minSpacing)) + 1;
  PoolSizes p;
  p.conflicts = 3 * rows;  // a wall of barriers across all three lanes in every row
  p.bugs = 2 * rows;       // a pair of BUGs in every row
  // Tokens lie from 7.5 before their row (a line) to the end of its stretch (a snake runs on
  // for 1.8 of its 2 spacings), so rows from a little further out count. A snake holds the
  // most, and between two snakes come at least 7 pattern rows of at most 5 tokens each.
  const float tokenSpan = span + 7.5f + 2.0f * maxSpacing;
  const int tokenRows = static_cast<int>(std::floor(tokenSpan / minSpacing)) + 1;
  const int snakeTokens = std::max(6, static_cast<int>(std::nearbyint(1.8f * maxSpacing / 2.2f)));
  const int snakes = (tokenRows + 7) / 8 + 1;
  p.tokens = snakes * snakeTokens + std::max(0, tokenRows - snakes) * 5;
  return p;
}

void TrackSpawner::ResetTrack(bool tutorial) {
  EnsureBuilt();
  // A run never starts with its pools short.
  if (tutorial || (GameManager::I && GameManager::I->State != GameState::Loading)) TopUpPools(1 << 20);
  for (size_t i = activeObstacles.size(); i-- > 0;) ReleaseObstacleAt(i);
  for (size_t i = activeTokens.size(); i-- > 0;) ReleaseTokenAt(i);

  segCounter = 0;
  nextSegZ = -4.0f * segmentLength;
  skyDistrict = -1;
  for (auto& s : segments) {
    PlaceSegment(s, nextSegZ);
    nextSegZ += segmentLength;
  }
  RebuildSkyline();

  lastFree = 0;
  rowsSinceBreak = 0;
  nextRowZ = safeStart;
  breakEvery = Random::Range(7, 11);

  hints.clear();
  TutorialEnd = 0.0f;
  if (tutorial) BuildTutorial();
  FillRows();
}

void TrackSpawner::FillRows() {
  const float pz = player ? player->Position().z : 0.0f;
  const float horizon = pz + viewDistance;
  // Capped, so that a big leap of the runner spreads its rows over several frames.
  for (int i = 0; i < 64 && nextRowZ < horizon; ++i) SpawnNextRow();
}

void TrackSpawner::Update() {
  if (!player || !built) return;
  const float pz = player->Position().z;
  const float cut = pz - 20.0f;
  GameManager* gm = GameManager::I;
  const bool menu = gm && gm->State == GameState::Menu;

  // The rest of the pools, a few objects a frame, outside play (a run that starts first
  // finishes them in its reset).
  if (!PoolsFull() && updatesSinceBuilt_++ > 0 && !(gm && gm->State == GameState::Playing)) TopUpPools(12);

  if (!menu) {
    bool placed = false;
    for (auto& s : segments) {
      if (s.root->Position().z + segmentLength < cut) {
        PlaceSegment(s, nextSegZ);
        nextSegZ += segmentLength;
        placed = true;
      }
    }
    if (placed) RebuildSkyline();
  }

  FillRows();

  const float px = player->Position().x;
  const float t = Time::time();
  const bool playing = gm && gm->State == GameState::Playing;
  for (size_t i = activeObstacles.size(); i-- > 0;) {
    Obstacle* o = activeObstacles[i];
    const float oz = o->node()->Position().z;
    if (!o->passed && oz < pz - 0.9f) {
      // Judged once, at the moment it falls behind, and only during play.
      o->passed = true;
      if (playing) CheckCloseCall(o, px, gm);
    }
    if (o->wiggle) {
      o->wiggle->localRotation = AngleAxis(7.0f * std::sin(7.0f * t + o->seed), {0, 1, 0}) *
                                 AngleAxis(3.0f * std::sin(11.0f * t + o->seed), {0, 0, 1});
    }
    if (oz < cut) ReleaseObstacleAt(i);
  }

  for (size_t i = activeTokens.size(); i-- > 0;)
    if (activeTokens[i]->node()->Position().z < cut) ReleaseTokenAt(i);

  const float pulse = 0.75f + 0.25f * std::sin(3.0f * t);
  if (billboardFrameMat) billboardFrameMat->SetColor(kEmission, frameEmission * pulse);
  for (size_t i = 0; i < districts.size() && i < districtFrameEmission_.size(); ++i) {
    Material* frame = districts[i].frame;
    if (frame && frame != billboardFrameMat) frame->SetColor(kEmission, districtFrameEmission_[i] * pulse);
  }

  if (sky) sky->SetPosition({0.0f, 0.0f, pz});
  ShowSkyOf(pz);
}

void TrackSpawner::ShowSkyOf(float z) {
  // The sky over the runner's district: it turns at the milestone, with the toast.
  const int d = DistrictAt(z);
  if (d == skyDistrict) return;
  skyDistrict = d;
  const DistrictLook* look = DistrictLookAt(z);
  if (!backdrop || !look) return;
  auto* r = backdrop->Get<MeshRenderer>();
  if (r) r->material = look->backdrop ? look->backdrop : backdropMat;
}

void TrackSpawner::ReleaseObstacleAt(size_t i) {
  if (i >= activeObstacles.size()) return;
  Obstacle* o = activeObstacles[i];
  activeObstacles.erase(activeObstacles.begin() + static_cast<std::ptrdiff_t>(i));
  o->node()->SetActive(false);
  (o->kind == ObstacleKind::Bug ? bugPool : conflictPool).push_back(o);
}

void TrackSpawner::ReleaseTokenAt(size_t i) {
  if (i >= activeTokens.size()) return;
  Battery* b = activeTokens[i];
  activeTokens.erase(activeTokens.begin() + static_cast<std::ptrdiff_t>(i));
  b->node()->SetActive(false);
  tokenPool.push_back(b);
}

void TrackSpawner::ReleaseToken(Battery* b) {
  if (!b) return;
  for (size_t i = 0; i < activeTokens.size(); ++i) {
    if (activeTokens[i] == b) {
      ReleaseTokenAt(i);
      return;
    }
  }
  // Not on the track (already taken): hide it, but it must not enter the pool twice.
  b->node()->SetActive(false);
}

void TrackSpawner::ClearAhead(float fromZ, float length) {
  const float toZ = fromZ + length;
  for (size_t i = activeObstacles.size(); i-- > 0;) {
    const float z = activeObstacles[i]->node()->Position().z;
    if (z >= fromZ && z <= toZ) ReleaseObstacleAt(i);
  }
}

void Spin::Update() {
  node()->localRotation = glm::normalize(node()->localRotation * AngleAxis(speed * Time::deltaTime(), axis));
}
