#pragma once
// What the player feels at the run's big moments: a phone buzzes at a crash and at the revive,
// a pad rumbles at a crash and at a landing. Muting the game stills these too: a player who
// turned the sound off in a quiet room wants the phone quiet on the table as well.
enum class HapticCue { Crash, Revive, Land };

void PlayHaptic(HapticCue cue);
