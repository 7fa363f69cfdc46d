/*
 * Runs the frame loop without a window, as fast as it can. Within a frame the order is script
 * input, the frame itself, audio, screenshots, then the callback.
 */
#include "platform/headless/headless.h"

#include "engine/host.h"
#include "engine/input.h"
#include "engine/loop.h"
#include "engine/scene.h"
#include "platform/headless/audio_capture.h"
#include "platform/headless/input_script.h"

int64_t RunHeadless(Scene& scene, const HeadlessOptions& opt) {
  Screen::SetSize(opt.width, opt.height);
  constexpr float kStep = 1.0f / 60.0f;
  int64_t f = 0;
  for (; f < opt.frames; ++f) {
    bool go = true;
    if (opt.script) go = opt.script->Apply(f);
    FrameLoop::RunFrame(scene, kStep);
    if (opt.audio) opt.audio->Frame();
    if (opt.script && opt.onShot)
      for (auto& s : opt.script->shots) opt.onShot(s);
    if (opt.onFrame && !opt.onFrame(f)) {
      ++f;
      break;
    }
    // A quit takes effect only after its frame has fully run. Leaving the loop skips its
    // increment, so f is raised by hand: a quit on frame 9 returns 10.
    if (!go) {
      ++f;
      break;
    }
  }
  return f;
}
