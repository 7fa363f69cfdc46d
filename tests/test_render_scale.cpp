// The offscreen target and its scale: the 3D passes drawn smaller and scaled up, the GUI drawn
// on top at full size; and the controller that picks the scale from the frame times.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gl/render_scale.h"
#include "render_support.h"
#include "track/TrackSpawner.h"

namespace {

// Pixels along a row whose green lies between a fifth and four fifths of the way from dark
// to bright: the soft steps of an edge.
int SoftSteps(const RenderStage& st, int y, int x0, int x1) {
  int lo = 255, hi = 0;
  for (int x = x0; x < x1; ++x) lo = std::min(lo, st.At(x, y).g), hi = std::max(hi, st.At(x, y).g);
  int n = 0;
  for (int x = x0; x < x1; ++x) {
    int v = st.At(x, y).g;
    if (v > lo + (hi - lo) / 5 && v < hi - (hi - lo) / 5) ++n;
  }
  return n;
}

}  // namespace

TEST(RenderScale, TheSceneIsScaledUpAndTheGuiStaysSharp) {
  RenderStage st(128, 96);
  REQUIRE_STAGE(st);
  QualitySettings::SetQualityLevel(0, false);
  st.renderer->bloomStrength = 0.0f;
  st.renderer->antialias = false;
  // A bright box whose left edge crosses the middle rows; the GUI's white bar at the top left.
  st.Show(TrackSpawner::MeshBuilder::CreateCube(), st.Flat({0.2f, 0.9f, 0.3f}), {1.03f, 0, 6}, {2, 2, 1});
  Gui::Reset();
  Gui::BeginFrame();
  Gui::DrawTexture(Rect(0, 0, 41, 12), Texture::White());
  Gui::EndFrame();

  st.renderer->renderScaleOverride = 1.0f;
  const RenderStats& full = st.Render();
  EXPECT_EQ(full.targetWidth, 128);
  EXPECT_EQ(SoftSteps(st, 48, 40, 100), 0) << "at full scale and without antialiasing an edge is one step";

  // Multisampling, when asked for, softens the same edge at full scale.
  st.renderer->msaaSamples = 4;
  st.Render();
  EXPECT_GE(SoftSteps(st, 48, 40, 100), 1) << "a multisampled edge has steps between";
  st.renderer->msaaSamples = 0;

  st.renderer->renderScaleOverride = 0.5f;
  EXPECT_FLOAT_EQ(st.renderer->renderScale(), 0.5f);
  const RenderStats& half = st.Render();
  EXPECT_EQ(half.targetWidth, 64);
  EXPECT_EQ(half.targetHeight, 48);
  EXPECT_GE(SoftSteps(st, 48, 40, 100), 1) << "at half scale the 3D edge is scaled up, and soft";
  // The GUI is drawn at full size on top: its edge is still one pixel from white to dark.
  EXPECT_GT(st.At(40, 6).g, 240);
  EXPECT_LT(st.At(41, 6).g, 40);
  EXPECT_EQ(SoftSteps(st, 6, 30, 52), 0);
  Gui::Reset();
  Gui::BeginFrame();
  Gui::EndFrame();
}

TEST(RenderScale, TheControllerSettlesWithoutPumping) {
  struct Case {
    const char* what;
    std::vector<std::pair<float, int>> frames;  // (seconds, how many)
    float lo, hi;                               // where the scale settles
  };
  constexpr float on = 1.0f / 60.0f;
  const std::vector<Case> cases = {
      {"on time stays at full scale", {{on, 1200}}, 1.0f, 1.0f},
      {"free-running fast frames stay at full scale", {{0.004f, 3000}}, 1.0f, 1.0f},
      {"half a second twice too slow goes to about 1/sqrt(2)", {{2 * on, 16}, {on, 30}}, 0.6f, 0.75f},
      {"hopelessly slow stops at the floor", {{0.2f, 600}}, 0.5f, 0.5f},
      {"stalls (a hidden tab) are not frame times", {{on, 300}, {2.0f, 20}, {on, 300}}, 1.0f, 1.0f},
      {"a few hitches do not move it", {{on, 25}, {0.1f, 2}, {on, 25}, {0.1f, 2}, {on, 600}}, 1.0f, 1.0f},
      {"slow, then on time for long, comes back up", {{2 * on, 60}, {on, 60 * 30}}, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    RenderScaleController rs;
    rs.SetFloor(0.5f);
    for (auto [dt, n] : c.frames)
      for (int i = 0; i < n; ++i) rs.NoteFrameTime(dt);
    EXPECT_GE(rs.scale(), c.lo - 1e-4f) << c.what;
    EXPECT_LE(rs.scale(), c.hi + 1e-4f) << c.what;
  }

  // A GPU that manages 60 fps up to a scale of 0.7 and no further: the frame time grows with
  // the target's area past that. The scale may try above 0.7, but each failed try waits longer
  // before the next, so over two minutes it changes only a handful of times.
  RenderScaleController rs;
  rs.SetFloor(0.4f);
  int changes = 0, lateChanges = 0;
  float last = rs.scale();
  for (int f = 0; f < 60 * 120; ++f) {
    float s = rs.scale();
    float cost = (s * s) / (0.7f * 0.7f);
    rs.NoteFrameTime(cost <= 1.0f ? on : on * cost);
    if (rs.scale() != last) {
      ++changes;
      if (f > 60 * 60) ++lateChanges;
      last = rs.scale();
    }
  }
  EXPECT_LE(rs.scale(), 0.8f + 1e-4f);
  EXPECT_GE(rs.scale(), 0.6f - 1e-4f);
  EXPECT_LE(changes, 12);
  EXPECT_LE(lateChanges, 3) << "in the second minute it has settled";
}

TEST(RenderScale, AFewFramesASecondReachTheFloorInSeconds) {
  // A weak GPU at 5 fps: windows of half a second rather than 30 frames, so the scale is down
  // at its floor after a few seconds instead of half a minute of slow frames.
  RenderScaleController rs;
  rs.SetFloor(0.25f);
  float t = 0.0f;
  while (rs.scale() > 0.25f && t < 60.0f) {
    rs.NoteFrameTime(0.2f);
    t += 0.2f;
  }
  EXPECT_FLOAT_EQ(rs.scale(), 0.25f);
  EXPECT_LE(t, 8.0f);
}

TEST(RenderScale, TheFloorFollowsTheBufferSize) {
  EXPECT_NEAR(RenderScaleController::FloorFor(720, 1280), 0.417f, 0.002f);
  EXPECT_FLOAT_EQ(RenderScaleController::FloorFor(300, 533), 1.0f);
  EXPECT_FLOAT_EQ(RenderScaleController::FloorFor(5120, 2880), 0.25f);
  const float phone = RenderScaleController::FloorFor(1170, 2532);  // 390x844 at ratio 3
  EXPECT_FLOAT_EQ(phone, 0.25f);  // held at a quarter of the side
}
