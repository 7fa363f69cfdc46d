#include "platform/gl/render_scale.h"

#include <algorithm>
#include <cmath>

namespace {
// Scales are kept on a grid of 1/40, so the target's size comes back to the same few values.
float Quantise(float s) { return std::floor(s * 40.0f + 1e-3f) / 40.0f; }
}  // namespace

float RenderScaleController::FloorFor(int width, int height) {
  const double pixels = static_cast<double>(std::max(width, 1)) * static_cast<double>(std::max(height, 1));
  const double minPixels = 300.0 * 533.0;
  float f = static_cast<float>(std::sqrt(minPixels / pixels));
  return std::clamp(f, 0.25f, 1.0f);
}

void RenderScaleController::SetFloor(float f) {
  floor_ = std::clamp(f, 0.05f, 1.0f);
  if (scale_ < floor_) scale_ = floor_;
}

void RenderScaleController::Reset() {
  scale_ = 1.0f;
  shed_ = 0;
  sum_ = 0.0f;
  elapsed_ = 0.0f;
  count_ = 0;
  settle_ = 0;
  good_ = 0.0f;
  upHold_ = baseUpHold;
  sinceUp_ = 1e9f;
  sinceChange_ = 0.0f;
  lastWasUp_ = false;
}

float RenderScaleController::DetailAt(int step) const {
  return step == 1 ? std::max(Quantise(firstDetailAt + 1e-3f), floor_) : floor_;
}

void RenderScaleController::Change(float to, int shed) {
  scale_ = to;
  shed_ = shed;
  sum_ = 0.0f;
  elapsed_ = 0.0f;
  count_ = 0;
  good_ = 0.0f;
  settle_ = 4;
  sinceChange_ = 0.0f;
}

void RenderScaleController::NoteFrameTime(float seconds) {
  if (!(seconds > 0.0f) || seconds > stall) {
    // A stall says nothing about the GPU: start the window again.
    sum_ = 0.0f;
    count_ = 0;
    return;
  }
  sinceUp_ += seconds;
  sinceChange_ += seconds;
  // A step up that has held a long while was right: the next tries may come sooner again.
  if (lastWasUp_ && sinceChange_ > 6.0f * failWindow) upHold_ = baseUpHold;
  if (settle_ > 0) {
    --settle_;
    return;
  }
  // One hitch must not count for more than a few frames' worth.
  sum_ += std::min(seconds, 3.0f * targetFrameTime);
  elapsed_ += seconds;
  ++count_;
  if (count_ < std::max(window, 1) && (elapsed_ < windowSeconds || count_ < std::max(minWindow, 1))) return;
  elapsed_ = 0.0f;
  const float mean = sum_ / static_cast<float>(count_);
  const float span = sum_;
  sum_ = 0.0f;
  elapsed_ = 0.0f;
  count_ = 0;

  const int shed = this->shed();
  if (mean > targetFrameTime * slowRatio) {
    good_ = 0.0f;
    float to = scale_;
    int toShed = shed;
    const bool mayShed = shed < detailSteps && !detailHeld;
    // The scale goes no lower than where the next extra goes; there, the extra goes first.
    const float bottom = mayShed ? DetailAt(shed + 1) : floor_;
    if (scale_ > bottom + 1e-4f) {
      to = scale_ * std::sqrt(targetFrameTime * 0.95f / mean);
      to = std::max(std::min(Quantise(to), scale_ - 0.025f), bottom);
    } else if (mayShed) {
      ++toShed;  // the smallest target for this extra is still too slow: it goes
    } else {
      return;
    }
    if (sinceUp_ < failWindow) upHold_ = std::min(upHold_ * 2.0f, maxUpHold);
    Change(to, toShed);
    lastWasUp_ = false;
  } else if (mean <= targetFrameTime * fastRatio) {
    good_ += span;
    if ((shed > 0 || scale_ < 1.0f) && good_ >= upHold_) {
      // Detail comes back first, the last dropped first, once the scale is up to where it
      // went; then the scale grows.
      if (shed > 0 && scale_ >= DetailAt(shed) - 1e-4f) Change(scale_, shed - 1);
      else Change(std::min(shed > 0 ? DetailAt(shed) : 1.0f, Quantise(scale_ + upStep + 1e-3f)), shed);
      sinceUp_ = 0.0f;
      lastWasUp_ = true;
    }
  } else {
    good_ = 0.0f;  // close to the line: stay
  }
}
