#include "engine/time.h"

void Time::SetTimeScale(float s) {
  scale_ = s < 0 ? 0 : s;
  ++writes_;
}

void Time::Step(float realDelta) {
  // A long stall (a debugger, a suspended tab) must not hurl the runner down the street.
  if (realDelta > 0.1f) realDelta = 0.1f;
  if (realDelta < 0) realDelta = 0;
  udt_ = realDelta;
  dt_ = realDelta * scale_;
  ut_ += udt_;
  t_ += dt_;
}

void Time::Reset() {
  dt_ = udt_ = t_ = ut_ = 0;
  scale_ = 1;
  writes_ = 0;
}
