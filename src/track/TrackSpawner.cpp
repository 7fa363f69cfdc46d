// Streaming: the segment ring leap-frogs ahead of the runner, rows are topped up to the view
// distance, and whatever falls 20 behind goes back to its pool. Nothing here is ever destroyed.
#include "track/TrackSpawner.h"

#include <cmath>

#include "game/GameManager.h"
#include "platform/random.h"
#include "platform/time.h"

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
    billboardFrameMat = Assets::CopyMaterial(*billboardFrameMat);
    frameEmission = billboardFrameMat->GetColor(kEmission);
  }

  const int count = static_cast<int>(std::ceil((viewDistance + 50.0f) / segmentLength)) + 3;
  segments.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) segments.push_back(BuildSegment());

  // Room for the pools to grow without reallocating in the middle of a run.
  bugPool.reserve(64);
  conflictPool.reserve(64);
  activeObstacles.reserve(128);
  tokenPool.reserve(256);
  activeTokens.reserve(256);
  for (int i = 0; i < 14; ++i) {
    bugPool.push_back(MakeObstacle(ObstacleKind::Bug));
    conflictPool.push_back(MakeObstacle(ObstacleKind::Conflict));
  }
  for (int i = 0; i < 70; ++i) tokenPool.push_back(MakeToken());
}

void TrackSpawner::ResetTrack(bool tutorial) {
  EnsureBuilt();
  for (size_t i = activeObstacles.size(); i-- > 0;) ReleaseObstacleAt(i);
  for (size_t i = activeTokens.size(); i-- > 0;) ReleaseTokenAt(i);

  segCounter = 0;
  nextSegZ = -4.0f * segmentLength;
  for (auto& s : segments) {
    PlaceSegment(s, nextSegZ);
    nextSegZ += segmentLength;
  }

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

  if (!menu) {
    for (auto& s : segments) {
      if (s.root->Position().z + segmentLength < cut) {
        PlaceSegment(s, nextSegZ);
        nextSegZ += segmentLength;
      }
    }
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

  if (billboardFrameMat) billboardFrameMat->SetColor(kEmission, frameEmission * (0.75f + 0.25f * std::sin(3.0f * t)));

  if (sky) sky->SetPosition({0.0f, 0.0f, pz});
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
