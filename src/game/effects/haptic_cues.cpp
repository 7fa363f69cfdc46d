#include "game/effects/haptic_cues.h"

#include "game/rules/game_manager.h"
#include "engine/haptics.h"

void PlayHaptic(HapticCue cue) {
  GameManager* gm = GameManager::I;
  if (!gm || gm->Data.muted) return;
  switch (cue) {
    case HapticCue::Crash:
      Haptics::Vibrate(70);
      Haptics::Rumble(0.9f, 0.6f, 260);
      break;
    case HapticCue::Revive:
      Haptics::Vibrate(35);
      break;
    case HapticCue::Land:
      // A soft thump on the light motor; a landing comes every few seconds.
      Haptics::Rumble(0.15f, 0.3f, 60);
      break;
  }
}
