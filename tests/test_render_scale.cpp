// The offscreen target and its scale: the 3D passes drawn smaller and scaled up, the GUI drawn
// on top at full size; and the controller that picks the scale from the frame times.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "game/track/track_spawner.h"
#include "platform/gl/render_scale.h"
#include "render_support.h"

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

TEST(RenderScale, ABandOfShadeLooksAsTheQuadItStandsFor) {
  // The menu's fade over the picture, laid on it by the post pass, against the same fade drawn
  // as the GUI's quads (from a ramp two texels wide, which the GUI does not take for a band).
  constexpr int kW = 160, kH = 120;
  RenderStage st(kW, kH);
  REQUIRE_STAGE(st);
  QualitySettings::SetQualityLevel(0, false);
  st.renderer->bloomStrength = 0.0f;
  st.renderer->antialias = false;
  st.Show(TrackSpawner::MeshBuilder::CreateCube(), st.Flat({0.7f, 0.55f, 0.3f}), {0, 0, 5}, {12, 12, 1});
  Texture ramp(1, 8), wide(2, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 2; ++x) {
      const auto a = static_cast<uint8_t>(y * y * 255 / 49);
      if (x == 0) ramp.SetPixel(0, y, 255, 160, 40, a);
      wide.SetPixel(x, y, 255, 160, 40, a);
    }
  const auto picture = [&](const Texture* fade, float scale, size_t shades) {
    Gui::BeginFrame();
    if (fade) {
      Gui::color = Color(0.2f, 0.3f, 0.9f, 0.8f);
      Gui::DrawTexture(Rect(0, 0, kW, 0.5f * kH), fade);
      Gui::DrawTextureWithTexCoords(Rect(0, 0.6f * kH, kW, 0.4f * kH), fade, Rect(0, 1, 1, -1));
      Gui::color = Color::White();
    }
    Gui::EndFrame();
    EXPECT_EQ(Gui::DrawList().shades.size(), shades);
    st.renderer->renderScaleOverride = scale;
    st.Render();
    return st.pixels;
  };
  for (float scale : {1.0f, 0.5f}) {
    const std::vector<uint8_t> bare = picture(nullptr, scale, 0);
    const std::vector<uint8_t> quads = picture(&wide, scale, 0);
    const std::vector<uint8_t> band = picture(&ramp, scale, 2);
    int worst = 0, shaded = 0;
    for (size_t i = 0; i < band.size(); ++i) {
      if (i % 4 == 3) continue;
      worst = std::max(worst, std::abs(band[i] - quads[i]));
      shaded = std::max(shaded, std::abs(quads[i] - bare[i]));
    }
    EXPECT_GT(shaded, 100) << "the fade shows, at scale " << scale;
    EXPECT_LE(worst, 3) << "the band is the quads' picture, at scale " << scale;
  }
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

TEST(RenderScale, BelowTheFloorDetailGoesAndComesBackFirst) {
  struct Case {
    const char* what;
    float floor;
    int steps;                                  // steps of detail below the floor
    std::vector<std::pair<float, int>> frames;  // (seconds, how many)
    float scale;
    int shed;
    bool bottom;
    bool held = false;                          // the owner has something else to give
  };
  constexpr float on = 1.0f / 60.0f;
  const std::vector<Case> cases = {
      {"on time at the floor keeps every extra", 1.0f, 2, {{on, 1200}}, 1.0f, 0, false},
      {"half a second slow at the floor drops one extra", 1.0f, 2, {{2 * on, 16}, {on, 30}}, 1.0f, 1, false},
      {"hopelessly slow drops them all", 1.0f, 2, {{0.2f, 100}}, 1.0f, 2, true},
      {"slow, then on time for long, gets them all back", 1.0f, 2, {{0.2f, 100}, {on, 60 * 30}}, 1.0f, 0, false},
      {"with nothing to drop the floor is the bottom", 1.0f, 0, {{0.2f, 100}}, 1.0f, 0, true},
      {"above the floor the scale goes first", 0.5f, 2, {{2 * on, 16}, {on, 30}}, 0.7f, 0, false},
      {"all the way down: the floor, then the extras", 0.5f, 2, {{0.2f, 600}}, 0.5f, 2, true},
      {"held, the floor is as far as it goes", 0.5f, 2, {{0.2f, 600}}, 0.5f, 0, false, true},
  };
  for (const Case& c : cases) {
    RenderScaleController rs;
    rs.detailSteps = c.steps;
    rs.detailHeld = c.held;
    rs.SetFloor(c.floor);
    for (auto [dt, n] : c.frames)
      for (int i = 0; i < n; ++i) rs.NoteFrameTime(dt);
    EXPECT_NEAR(rs.scale(), c.scale, 0.08f) << c.what;
    EXPECT_EQ(rs.shed(), c.shed) << c.what;
    EXPECT_EQ(rs.AtBottom(), c.bottom) << c.what;
  }

  // On the way down no extra goes while the scale is above the scale it goes at (the floor,
  // or the first one's own), and the scale falls below that scale only without it; on the way
  // back up each returns once the scale is back there, before the scale grows past it.
  for (float firstAt : {0.0f, 0.75f}) {
    RenderScaleController rs;
    rs.detailSteps = 2;
    rs.firstDetailAt = firstAt;
    rs.SetFloor(0.5f);
    const float at[] = {std::max(firstAt, 0.5f), 0.5f};
    bool orderKept = true, firstWentAbove = false;
    const auto check = [&] {
      for (int k = 0; k < 2; ++k) {
        const bool dropped = rs.shed() > k;
        if (dropped ? rs.scale() > at[k] + 1e-4f : rs.scale() < at[k] - 1e-4f) orderKept = false;
      }
      if (rs.shed() == 1 && rs.scale() > 0.5f + 1e-4f) firstWentAbove = true;
    };
    for (int i = 0; i < 600; ++i) {
      rs.NoteFrameTime(0.2f);
      check();
    }
    EXPECT_TRUE(rs.AtBottom()) << firstAt;
    for (int i = 0; i < 60 * 60; ++i) {
      rs.NoteFrameTime(on);
      check();
    }
    EXPECT_TRUE(orderKept) << firstAt;
    EXPECT_EQ(firstWentAbove, firstAt > 0.5f) << firstAt;
    EXPECT_EQ(rs.shed(), 0) << firstAt;
    EXPECT_FLOAT_EQ(rs.scale(), 1.0f) << firstAt;
  }
  RenderScaleController rs;
  // Fewer steps than were dropped (another quality level): no more than there are.
  rs.detailSteps = 2;
  for (int i = 0; i < 600; ++i) rs.NoteFrameTime(0.2f);
  rs.detailSteps = 1;
  EXPECT_EQ(rs.shed(), 1);
  EXPECT_TRUE(rs.AtBottom());
}

TEST(RenderScale, DetailAtTheFloorDoesNotPump) {
  // A GPU that keeps 60 fps at the floor only without the last extra: it comes back now and
  // then to try, each failed try waiting longer, so over two minutes the extras change only a
  // handful of times and most of the time that extra stays off.
  constexpr float on = 1.0f / 60.0f;
  RenderScaleController rs;
  rs.detailSteps = 2;
  rs.SetFloor(1.0f);
  int changes = 0, lateChanges = 0, framesWithIt = 0;
  int last = rs.shed();
  for (int f = 0; f < 60 * 120; ++f) {
    rs.NoteFrameTime(rs.shed() >= 1 ? on : 1.3f * on);
    if (rs.shed() != last) {
      ++changes;
      if (f > 60 * 60) ++lateChanges;
      last = rs.shed();
    }
    if (f > 60 * 60 && rs.shed() == 0) ++framesWithIt;
  }
  EXPECT_LE(changes, 14);
  EXPECT_LE(lateChanges, 3) << "in the second minute it has settled";
  EXPECT_LT(framesWithIt, 60 * 10) << "the slow extra stays off most of the second minute";
  EXPECT_GE(rs.shed(), 0);
  EXPECT_LE(rs.shed(), 1) << "the second extra is never needed";
}

TEST(RenderScale, TheRendererDropsTheFilterThenTheShadowsAtTheFloor) {
  RenderStage st(96, 96);
  REQUIRE_STAGE(st);
  QualitySettings::SetQualityLevel(1, true);  // the desktop level: the filter and the shadows
  ASSERT_TRUE(QualitySettings::ShadowsEnabled());
  st.camera->node()->localPosition = {0, 10, 0};
  st.camera->node()->localRotation = Euler(90, 0, 0);
  Mesh* cube = TrackSpawner::MeshBuilder::CreateCube();
  st.Show(cube, st.Flat({0.8f, 0.8f, 0.8f}, false), {0, -0.5f, 0}, {20, 1, 20});
  st.Show(cube, st.Flat({0.8f, 0.8f, 0.8f}, false), {0, 2, 0}, {1.5f, 1.5f, 1.5f});
  GLRenderer& r = *st.renderer;
  // Frame times as a GPU would report them, with a frame drawn now and then.
  const auto frames = [&](float dt, int n) {
    for (int i = 0; i < n; ++i) {
      r.NoteFrameTime(dt);
      if (i % 10 == 0) st.Render();
    }
    return st.Render();
  };
  // A buffer this small has its floor at full scale, so the detail is the first to go.
  const RenderStats& full = frames(1.0f / 60.0f, 10);
  EXPECT_EQ(full.detailShed, 0);
  EXPECT_GT(full.shadowDrawCalls, 0);

  // While the backend has something else to give, nothing goes below the floor.
  r.mayDropDetail = false;
  const RenderStats& held = frames(0.2f, 120);
  EXPECT_EQ(held.detailShed, 0);
  EXPECT_GT(held.shadowDrawCalls, 0);
  r.mayDropDetail = true;

  const RenderStats& slow = frames(0.2f, 120);
  EXPECT_FLOAT_EQ(r.renderScale(), RenderScaleController::FloorFor(96, 96));
  EXPECT_EQ(r.detailShed(), 2);
  EXPECT_EQ(slow.detailShed, 2);
  EXPECT_EQ(slow.shadowDrawCalls, 0) << "no shadow map while the shadows are dropped";

  // Held again, what is dropped stays dropped while frames are slow, and still comes back.
  r.mayDropDetail = false;
  EXPECT_EQ(frames(0.2f, 60).detailShed, 2);

  const RenderStats& back = frames(1.0f / 60.0f, 60 * 20);
  EXPECT_EQ(back.detailShed, 0);
  EXPECT_GT(back.shadowDrawCalls, 0);
  r.mayDropDetail = true;

  // A fixed scale holds the detail too, however slow the frames.
  r.renderScaleOverride = 0.5f;
  const RenderStats& fixed = frames(0.2f, 120);
  EXPECT_EQ(r.detailShed(), 0);
  EXPECT_EQ(fixed.detailShed, 0);
  EXPECT_GT(fixed.shadowDrawCalls, 0);

  // The "Mobile" level has neither to drop: its bottom is the floor.
  r.renderScaleOverride = 0.0f;
  QualitySettings::SetQualityLevel(0, true);
  const RenderStats& mobile = frames(0.2f, 120);
  EXPECT_EQ(mobile.detailShed, 0);
}

TEST(RenderScale, ALeanFirstFrameIsTheGuiAloneAndTheWorldComesUpOutOfTheNightAfterIt) {
  // Large enough that the floor is below full scale.
  RenderStage st(1280, 720);
  REQUIRE_STAGE(st);
  QualitySettings::SetQualityLevel(1, true);  // the desktop level: shadows, bloom and the filter
  st.camera->node()->localPosition = {0, 10, 0};
  st.camera->node()->localRotation = Euler(90, 0, 0);
  Mesh* cube = TrackSpawner::MeshBuilder::CreateCube();
  st.Show(cube, st.Flat({0.8f, 0.8f, 0.8f}, false), {0, -0.5f, 0}, {20, 1, 20});
  Material* glow = st.Flat({0.3f, 0.9f, 1.0f}, false);
  glow->emission = {0.3f, 1.0f, 1.3f};
  st.Show(cube, glow, {0, 2, 0}, {1.5f, 1.5f, 1.5f});
  GLRenderer& r = *st.renderer;
  const RenderStats whole = st.Render();
  ASSERT_GT(whole.shadowDrawCalls, 0);
  ASSERT_EQ(whole.targetWidth, 1280);
  const std::vector<uint8_t> wholePicture = st.pixels;
  const auto brightness = [&] {
    int64_t sum = 0;
    for (size_t i = 0; i < st.pixels.size(); i += 4) sum += st.pixels[i] + st.pixels[i + 1] + st.pixels[i + 2];
    return sum;
  };

  r.leanFirstFrame = true;
  ASSERT_TRUE(r.Init());
  const RenderStats lean = st.Render();
  EXPECT_EQ(lean.drawCalls, lean.guiDrawCalls) << "nothing of the world";
  EXPECT_EQ(st.Lit(), 0) << "the night behind the GUI";

  // The frames after it are whole, and brighter each until the picture is the one without.
  int64_t last = brightness();
  for (int i = 1; i <= r.fadeInFrames; ++i) {
    const RenderStats next = st.Render();
    EXPECT_EQ(next.targetWidth, 1280);
    EXPECT_EQ(next.shadowDrawCalls, whole.shadowDrawCalls);
    EXPECT_EQ(next.postDrawCalls, whole.postDrawCalls);
    EXPECT_GT(brightness(), last) << "frame " << i;
    last = brightness();
  }
  int differ = 0;
  for (size_t i = 0; i < st.pixels.size(); ++i) differ += std::abs(st.pixels[i] - wholePicture[i]) > 2;
  EXPECT_EQ(differ, 0) << "come up all the way";
}

// Where the driver says when a program is done, the frames after a lean first one do not wait
// for the mesh shader's kinds: they draw with the program for all until the kinds are linked,
// then with them, and the picture is the same either way.
TEST(RenderScale, AfterALeanFirstFrameTheKindsAreTakenWhenTheDriverHasThemNotWaitedFor) {
  RenderStage st(640, 360);
  REQUIRE_STAGE(st);
  if (!GLHasExtension("GL_KHR_parallel_shader_compile")) GTEST_SKIP() << "this GL cannot tell when a link is done";
  QualitySettings::SetQualityLevel(1, true);
  st.camera->node()->localPosition = {0, 6, -6};
  st.camera->node()->localRotation = Euler(40, 0, 0);
  Mesh* cube = TrackSpawner::MeshBuilder::CreateCube();
  st.Show(cube, st.Flat({0.8f, 0.8f, 0.8f}, false), {0, -0.5f, 0}, {20, 1, 20});
  st.Show(cube, st.Flat({0.9f, 0.4f, 0.2f}, false), {0, 1, 0}, {2, 2, 2});
  GLRenderer& r = *st.renderer;
  r.leanFirstFrame = true;
  r.fadeInFrames = 0;  // the pictures compared are at the same exposure
  r.parallelCompile = true;
  ASSERT_TRUE(r.Init());
  EXPECT_FALSE(st.Render().meshKinds) << "the lean first frame";
  // The frames after it, until one draws with the kinds.
  std::vector<uint8_t> withoutKinds;
  bool kinds = false;
  for (int i = 0; i < 400 && !kinds; ++i) {
    kinds = st.Render().meshKinds;
    if (!kinds) {
      withoutKinds = st.pixels;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ASSERT_TRUE(kinds) << "the kinds never came";
  ASSERT_FALSE(withoutKinds.empty()) << "the frame after the lean one already had them";
  // The antialiasing filter may have come in the meantime too: one frame more with both.
  st.Render();
  int differ = 0;
  for (size_t i = 0; i < st.pixels.size(); i += 4)
    for (int c = 0; c < 3; ++c)
      if (std::abs(st.pixels[i + c] - withoutKinds[i + c]) > 8) {
        ++differ;
        break;
      }
  EXPECT_LT(differ, 640 * 360 / 100) << "the kinds draw what the program for all drew";
}

TEST(RenderScale, ABackendsOwnFloorHoldsTheScaleAndTheDetailUntilItLetsGo) {
  RenderStage st(1280, 720);
  REQUIRE_STAGE(st);
  QualitySettings::SetQualityLevel(1, true);
  GLRenderer& r = *st.renderer;
  const auto slow = [&](int n) {
    for (int i = 0; i < n; ++i) {
      if (i % 20 == 0) st.Render();  // the floors are taken up by the frames drawn
      r.NoteFrameTime(0.1f);
    }
  };
  // The browser holds the world at 0.6 while its buffer's density still has pixels to give.
  r.scaleFloor = 0.6f;
  r.mayDropDetail = false;
  slow(400);
  EXPECT_FLOAT_EQ(r.renderScale(), 0.6f);
  EXPECT_EQ(r.detailShed(), 0);
  // The density at its floor, the world goes on down, and then its extras.
  r.scaleFloor = 0.0f;
  r.mayDropDetail = true;
  slow(600);
  EXPECT_FLOAT_EQ(r.renderScale(), RenderScaleController::FloorFor(1280, 720));
  EXPECT_EQ(r.detailShed(), 2);
}
