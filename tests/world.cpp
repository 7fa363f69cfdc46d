// Every test of the binary starts from the same globals, whatever ran before it in the same
// process and in whatever order (--gtest_shuffle): the session's state as a new world has it,
// and the switches that tests turn around a world (deferred synthesis, a sound hook, a crash
// planted in the store, the GUI's recording, the fog) at the values the program starts with.
#include <gtest/gtest.h>

#include "engine/gui.h"
#include "engine/render.h"
#include "engine/startup_trace.h"
#include "game/sound/audio_fx.h"
#include "world.h"

namespace {
struct StartValues {
  bool deferSynthesis = AudioFx::deferSynthesis;
  float musicSliceMs = AudioFx::musicSliceMs;
  Color ambient = RenderSettings::ambient, fogColor = RenderSettings::fogColor;
  float fogStart = RenderSettings::fogStart, fogEnd = RenderSettings::fogEnd;
};

class FreshGlobals : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    const StartValues& v = start();
    ResetGlobals();
    Prefs::SetBackend(nullptr);
    Physics::Reset();
    Gui::Reset();
    AudioFx::deferSynthesis = v.deferSynthesis;
    AudioFx::musicSliceMs = v.musicSliceMs;
    AudioFx::onPlay = nullptr;
    FolderPrefs::crashBeforeRename = false;
    RenderSettings::ambient = v.ambient;
    RenderSettings::fogColor = v.fogColor;
    RenderSettings::fogStart = v.fogStart;
    RenderSettings::fogEnd = v.fogEnd;
    StartupTrace::report = false;
    FrameLoop::afterFrame = nullptr;
    FrameLoop::hooks() = {};
  }

 public:
  // Taken before the first test changes anything.
  static const StartValues& start() {
    static const StartValues v;
    return v;
  }
};

const bool kRegistered = [] {
  FreshGlobals::start();
  testing::UnitTest::GetInstance()->listeners().Append(new FreshGlobals);
  return true;
}();
}  // namespace
