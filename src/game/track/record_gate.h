#pragma once
// The record's gate: when the player has a best, a glowing line crosses the road at the
// distance where this run's score passes it, under the word "BEST" in the game's language, so
// a new best is something the player sees coming. Its place follows from the score alone
// (best + 1 - the run's bonus points, since a line of code is a point): the gate comes nearer
// with every bonus. Passing it plays a short cue made of the game's own clips. A look only: it
// touches nothing of the run and draws nothing from the random stream.
#include <string>

#include "engine/render.h"
#include "engine/scene.h"

class RecordGate : public Component {
 public:
  // Set with the scene: the node holding the glowing line and the label, shown and hidden as
  // one; without it the gate shows nothing.
  Node* body = nullptr;
  TextMesh* label = nullptr;

  // Where the gate stands for this best and bonus: the first distance whose score is above
  // the best.
  static float GateZ(int32_t best, int32_t bonus);

  bool shown = false;
  int cues = 0;  // how often the cue played

  // After all movement, so the gate sees the frame's own score.
  void LateUpdate() override;

 private:
  bool wasAbove_ = true;  // the score was above the best in the previous frame of play
  bool ru_ = false, named_ = false;
};
