#pragma once
// A simple bot for soak tests, benchmarks and the attract mode. It reads the rows ahead from
// the track, as a player reads the street, and plays through the keyboard: it steers to a free
// lane, jumps barriers and takes the tokens on its way. It starts runs like the menu's play
// button, takes "again" at game over and now and then the revive.
//
// A key it presses is held for exactly one frame. It must run before the runner in the frame,
// so the scene adds it before the runner.
#include <array>
#include <cstdint>

#include "engine/input.h"
#include "engine/scene.h"

class AutoPilot : public Component {
 public:
  // Every reviveEvery-th game over is revived (0: never).
  int reviveEvery = 3;
  // Real seconds the bot looks at the menu or the game-over screen before choosing.
  float gameOverPause = 0.5f;
  // Now and then it misses a row, like a player whose eyes wandered: the chance per row
  // grows with the difficulty.
  float lapseChance = 0.006f;
  float lapseChanceHard = 0.018f;

  void Update() override;

  // What it decided in the latest frame, for tests.
  int targetLane = 0;
  int gameOvers = 0;

 private:
  void Tap(Key k);
  void ReleaseAll();
  void Drive();
  std::array<Key, 4> held_{};
  int heldCount_ = 0;
  float overTimer_ = 0.0f;
  // The bot's own dice, so that it draws nothing from the game's generator.
  uint32_t dice_ = 0x9E3779B9u;
  float Roll();
  float rowZ_ = -1e9f;
  bool lapse_ = false;
};
