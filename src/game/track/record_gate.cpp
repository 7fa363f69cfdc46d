#include "game/track/record_gate.h"

#include "game/rules/game_manager.h"
#include "game/screens/loc.h"
#include "game/sound/audio_fx.h"

namespace {
constexpr const char* kBestRu = "РЕКОРД";
constexpr const char* kBestEn = "BEST";
}  // namespace

float RecordGate::GateZ(int32_t best, int32_t bonus) {
  return static_cast<float>(static_cast<int64_t>(best) + 1 - static_cast<int64_t>(bonus));
}

void RecordGate::LateUpdate() {
  GameManager* gm = GameManager::I;
  if (!gm || !body) return;
  const GameState st = gm->State;
  const bool inRun = st == GameState::Playing || st == GameState::Paused || st == GameState::Dying;
  const int32_t best = gm->Data.best;
  const bool above = gm->Score() > best;
  if (st == GameState::Playing) {
    // The frame the score goes past the best: the cue, once a crossing.
    if (above && !wasAbove_ && best >= 1) {
      ++cues;
      AudioFx::Play("milestone", 0.45f);
      AudioFx::PlayCoin(12);
    }
    wasAbove_ = above;
  } else if (!inRun) {
    wasAbove_ = true;  // a new run begins below its best, and no cue is owed for that
  }

  // In the game's language at every moment, shown or not.
  if (label && (!named_ || ru_ != Loc::IsRu())) {
    named_ = true;
    ru_ = Loc::IsRu();
    label->text = ru_ ? kBestRu : kBestEn;
  }
  const bool show = inRun && best >= 1 && !above;
  if (show != shown) {
    shown = show;
    body->SetActive(show);
  }
  if (!show) return;
  const float z = GateZ(best, gm->BonusScore());
  node()->localPosition = Vec3(0.0f, 0.0f, z);
}
