#pragma once
// The adaptive render scale: how large the offscreen target of the 3D passes is, as a share
// of the drawing buffer's side. Pure logic, fed with the measured interval between frames.
//
// Filling pixels is what a slow GPU spends its frame on, and the cost goes with the target's
// area (the scale squared), so a slow window of frames steps the scale down by the square
// root of how far it missed. A frame that meets its period shows no headroom under vsync, so
// the way back up is a guess: one small step after a long run of frames on time. When such a
// step fails again soon, the next try waits twice as long; that is what keeps the scale from
// pumping between two levels.
//
// Below the floor the ladder goes on in steps of detail: extras that cost more than they show
// in so small a target (the antialiasing filter, then the shadows) are dropped one a window
// while frames are still slow, and taken back one at a time, with the same patience as a step
// of scale, before the scale grows again. The first of them may go higher up, at a scale of
// its own (`firstDetailAt`): the filter smooths edges that the upscale of a small target
// softens anyway, so it is worth less there than the pixels its time would buy.
#include <cstdint>

class RenderScaleController {
 public:
  // The frame period aimed at.
  float targetFrameTime = 1.0f / 60.0f;
  // Frames averaged before a decision, or fewer when they add up to `windowSeconds` first (at a
  // few frames a second, 30 frames would make every step wait many seconds), but never fewer
  // than `minWindow`.
  int window = 30;
  float windowSeconds = 0.5f;
  int minWindow = 4;
  // A window this much slower than the target steps down; one at most `fastRatio` counts as
  // on time.
  float slowRatio = 1.08f;
  float fastRatio = 1.04f;
  // Seconds of frames on time before a step up, and the step.
  float baseUpHold = 2.0f;
  float maxUpHold = 64.0f;
  float upStep = 0.1f;
  // A step up that is followed by a step down within this many seconds has failed.
  float failWindow = 5.0f;
  // Intervals this long are stalls (a hidden tab, a dragged window), not frame times.
  float stall = 0.25f;

  // The smallest scale for a drawing buffer: a quarter of the side at most, and never fewer
  // than about 300x533's worth of pixels, so a phone at ratio 3 drops below its CSS size.
  static float FloorFor(int width, int height);
  void SetFloor(float f);
  float floor() const { return floor_; }
  // How many steps of detail there are below the floor (what the quality level has to drop).
  int detailSteps = 0;
  // The scale at which the first step of detail goes, when that is above the floor: the scale
  // comes down to it, the step goes, and only then does the scale fall further; on the way
  // back the scale grows to it before the step returns. 0: at the floor, as the others.
  float firstDetailAt = 0.0f;
  // While set, no further step of detail goes (one already dropped still comes back): the
  // owner has a last resort of its own to try first.
  bool detailHeld = false;
  // Steps of detail dropped now, from 0 to detailSteps.
  int shed() const { return shed_ < detailSteps ? shed_ : detailSteps; }
  // At the floor with every step of detail dropped: nothing left to give.
  bool AtBottom() const { return scale_ <= floor_ + 1e-4f && shed() >= detailSteps; }

  void NoteFrameTime(float seconds);
  float scale() const { return scale_; }
  // Back to full scale with no history (a new buffer size keeps the scale; this is for tests).
  void Reset();

 private:
  void Change(float to, int shed);
  // The scale at which step `step` (from 1) of detail goes and comes back.
  float DetailAt(int step) const;
  float scale_ = 1.0f;
  int shed_ = 0;
  float floor_ = 0.5f;
  float sum_ = 0.0f;
  float elapsed_ = 0.0f;     // real seconds of the window (sum_ caps hitches)
  int count_ = 0;
  int settle_ = 0;           // frames ignored after a change (targets are remade)
  float good_ = 0.0f;        // seconds of windows on time
  float upHold_ = 2.0f;
  float sinceUp_ = 1e9f;     // seconds since the last step up
  float sinceChange_ = 0.0f;
  bool lastWasUp_ = false;
};
