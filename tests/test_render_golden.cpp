// The golden image: a small fixed scene of the renderer's own (not the game's street, so it
// does not change with gameplay or with the painted assets) compared with a blessed PNG.
//
// Tolerance in the manner of three.js's screenshot tests: a pixel counts as different when
// one of its channels is off by more than 10 % of full scale, and the test fails when more
// than 1 % of the pixels differ. On a failure the actual frame and a diff image are written
// next to the test binary's working directory.
//
// When the look changes on purpose, bless the new image:
//   NIMBO_BLESS=1 ./nimbo_tests --gtest_filter='RenderGolden.*'
// (from the build folder) and commit tests/golden/render_scene.png.
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/png.h"
#include "game/track/track_spawner.h"
#include "render_support.h"

namespace {

constexpr int kW = 160, kH = 120;

Texture* Checker() {
  Texture* t = Assets::NewTexture("GoldenChecker", 8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool light = ((x / 2) + (y / 2)) % 2 == 0;
      uint8_t v = light ? 200 : 90;
      t->SetPixel(x, y, v, v, static_cast<uint8_t>(v + 30), light ? 255 : 0);
    }
  t->repeat = true;
  t->bilinear = false;
  t->Apply(true);
  return t;
}

void BuildScene(RenderStage& st, Font* font) {
  QualitySettings::SetQualityLevel(1, true);  // "PC": the shadow map too
  RenderSettings::ambient = Color(0.22f, 0.24f, 0.36f, 1);
  RenderSettings::fogColor = Color(0.04f, 0.05f, 0.12f, 1);
  RenderSettings::fogStart = 10.0f;
  RenderSettings::fogEnd = 40.0f;
  st.camera->background = Color(0.04f, 0.05f, 0.12f, 1);
  st.camera->fieldOfView = 60.0f;
  st.camera->node()->localPosition = {0, 3, -6};
  st.camera->node()->localRotation = Euler(18, 0, 0);
  st.light->node()->localRotation = Euler(50, -30, 0);

  Mesh* cube = TrackSpawner::MeshBuilder::CreateCube();
  Material* floor = st.Flat({1, 1, 1}, false);
  floor->mainTexture = Checker();
  floor->textureScale = {6, 10};
  floor->fog = true;
  floor->emission = {0.1f, 0.1f, 0.1f};
  MeshRenderer* f = st.Show(cube, floor, {0, -0.5f, 12}, {12, 1, 40});
  f->castShadows = false;

  Material* red = st.Flat({0.9f, 0.2f, 0.25f}, false);
  red->fog = true;
  Material* glow = st.Flat({0.35f, 0.9f, 1.0f}, false);
  glow->emission = {0.3f, 0.8f, 1.0f};
  glow->fog = true;
  st.Show(cube, red, {-2.2f, 1, 2}, {1.6f, 2, 1.2f});
  MeshRenderer* token = st.Show(cube, glow, {1.5f, 0.9f, 1}, {0.6f, 0.6f, 0.6f});
  token->node()->localRotation = AngleAxis(45, {1, 0, 0}) * AngleAxis(45, {0, 0, 1});
  token->castShadows = false;
  // A row of boxes into the fog.
  for (int i = 0; i < 6; ++i) st.Show(cube, red, {3.5f, 1.5f, 4.0f + 6.0f * i}, {1, 3, 2});

  if (font) {
    Node* n = st.scene->CreateNode("Label");
    n->localPosition = {-2.2f, 1.2f, 1.38f};
    auto* tm = n->Add<TextMesh>();
    tm->font = font;
    tm->text = "BUG";
    tm->characterSize = 0.12f;
  }

  auto* sparks = st.scene->CreateNode("Sparks")->Add<ParticleEmitter>(8);
  for (int i = 0; i < 3; ++i) {
    ParticleEmitter::EmitParams p;
    p.position = {0.2f + 0.5f * i, 1.8f + 0.3f * i, 1.5f};
    p.color = Color32{255, 180, 60, 255};
    p.size = 0.35f;
    sparks->Emit(p);
  }
  auto* post = st.scene->CreateNode("Post")->Add<PostVolume>();
  post->weight = 0.35f;

  Gui::Reset();
  Gui::BeginFrame();
  Gui::color = Color(0.35f, 1.0f, 0.55f, 0.8f);
  Gui::DrawTexture(Rect(6, 6, 40, 8), Texture::White());
  Gui::EndFrame();
  Gui::color = Color::White();
}

}  // namespace

TEST(RenderGolden, FixedSceneMatchesTheBlessedImage) {
  const Color ambient = RenderSettings::ambient, fog = RenderSettings::fogColor;
  const float fogStart = RenderSettings::fogStart, fogEnd = RenderSettings::fogEnd;
  {
    RenderStage st(kW, kH);
    REQUIRE_STAGE(st);
    std::unique_ptr<Font> font = Font::Load(std::string(NIMBO_FONT_DIR) + "/DejaVuSans-Bold.ttf", "Golden");
    ASSERT_TRUE(font) << "the golden scene needs DejaVuSans-Bold.ttf";
    BuildScene(st, font.get());
    st.Render();
    const std::string golden = std::string(NIMBO_SOURCE_DIR) + "/tests/golden/render_scene.png";
    const char* bless = std::getenv("NIMBO_BLESS");
    if (bless && *bless && std::string(bless) != "0") {
      ASSERT_TRUE(WritePng(golden, kW, kH, st.pixels)) << golden;
      GTEST_SKIP() << "blessed " << golden;
    }
    int gw = 0, gh = 0;
    std::vector<uint8_t> want;
    ASSERT_TRUE(ReadPng(golden, gw, gh, want)) << "no golden image; bless one: NIMBO_BLESS=1 ./nimbo_tests --gtest_filter='RenderGolden.*'";
    ASSERT_EQ(gw, kW);
    ASSERT_EQ(gh, kH);
    int differ = 0;
    std::vector<uint8_t> diff(st.pixels.size(), 0);
    for (size_t i = 0; i < st.pixels.size(); i += 4) {
      int worst = 0;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(st.pixels[i + c]) - int(want[i + c])));
      bool bad = worst > 25;  // 10 % of full scale
      differ += bad ? 1 : 0;
      diff[i] = bad ? 255 : static_cast<uint8_t>(want[i] / 4);
      diff[i + 1] = bad ? 0 : static_cast<uint8_t>(want[i + 1] / 4);
      diff[i + 2] = bad ? 0 : static_cast<uint8_t>(want[i + 2] / 4);
      diff[i + 3] = 255;
    }
    const double share = static_cast<double>(differ) / (kW * kH);
    if (share >= 0.01) {
      WritePng("render_scene.actual.png", kW, kH, st.pixels);
      WritePng("render_scene.diff.png", kW, kH, diff);
    }
    EXPECT_LT(share, 0.01) << differ << " pixels differ; see render_scene.actual.png and render_scene.diff.png";
  }
  RenderSettings::ambient = ambient;
  RenderSettings::fogColor = fog;
  RenderSettings::fogStart = fogStart;
  RenderSettings::fogEnd = fogEnd;
}

// A lost context (a browser tab whose GPU went away): the renderer forgets its objects, a new
// context comes, and the next frame builds everything again from the CPU side (meshes, the
// painted texture that was not kept readable, the font atlas, the targets) to the same picture.
TEST(RenderGolden, ALostContextRebuildsTheSamePicture) {
  const Color ambient = RenderSettings::ambient, fog = RenderSettings::fogColor;
  const float fogStart = RenderSettings::fogStart, fogEnd = RenderSettings::fogEnd;
  {
    RenderStage st(kW, kH);
    REQUIRE_STAGE(st);
    std::unique_ptr<Font> font = Font::Load(std::string(NIMBO_FONT_DIR) + "/DejaVuSans-Bold.ttf", "Rebuilt");
    ASSERT_TRUE(font);
    BuildScene(st, font.get());
    Texture* painted = Assets::NewTexture("Painted", 4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) painted->SetPixel(x, y, 255, static_cast<uint8_t>(60 * x), 40, 255);
    painted->Apply(false);
    Material* m = st.Flat({1, 1, 1}, false);
    m->mainTexture = painted;
    st.Show(TrackSpawner::MeshBuilder::CreateCube(), m, {-0.6f, 2.2f, 3}, Vec3(0.8f));
    st.Render();
    const std::vector<uint8_t> before = st.pixels;

    st.renderer->DropGpuResources();
    {
      OffscreenGL fresh;
      ASSERT_TRUE(fresh.Create(kW, kH));
      ASSERT_TRUE(st.renderer->Init());
      fresh.Bind();
      st.renderer->Render(*st.scene, kW, kH);
      std::vector<uint8_t> after;
      fresh.Read(after);
      ASSERT_EQ(after.size(), before.size());
      int differ = 0;
      for (size_t i = 0; i < after.size(); i += 4)
        for (int c = 0; c < 3; ++c)
          if (std::abs(int(after[i + c]) - int(before[i + c])) > 2) {
            ++differ;
            break;
          }
      EXPECT_EQ(differ, 0) << "pixels that came out otherwise after the rebuild";
      // The fresh context goes first; the renderer must not touch its names afterwards.
      st.renderer->DropGpuResources();
    }
  }
  RenderSettings::ambient = ambient;
  RenderSettings::fogColor = fog;
  RenderSettings::fogStart = fogStart;
  RenderSettings::fogEnd = fogEnd;
}

// Every pass sets the GL state it draws with: a frame drawn after someone else left the
// context in a state of their own (a backend's overlay, a browser's use of it) is the same
// picture to the byte.
TEST(RenderGolden, StateLeftInTheContextDoesNotChangeThePicture) {
  const Color ambient = RenderSettings::ambient, fog = RenderSettings::fogColor;
  const float fogStart = RenderSettings::fogStart, fogEnd = RenderSettings::fogEnd;
  {
    RenderStage st(kW, kH);
    REQUIRE_STAGE(st);
    std::unique_ptr<Font> font = Font::Load(std::string(NIMBO_FONT_DIR) + "/DejaVuSans-Bold.ttf", "State");
    ASSERT_TRUE(font);
    BuildScene(st, font.get());
    st.Render();
    const std::vector<uint8_t> clean = st.pixels;

    st.gl.Bind();
    glClearColor(1, 0, 1, 1);  // not the last frame's picture either
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLuint vao = 0, tex = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenTextures(1, &tex);
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
      glActiveTexture(unit);
      glBindTexture(GL_TEXTURE_2D, tex);
    }
    glActiveTexture(GL_TEXTURE3);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 4, 4);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glFrontFace(GL_CCW);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(40.0f, 40.0f);
    glViewport(0, 0, 3, 3);
    st.renderer->Render(*st.scene, kW, kH);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteTextures(1, &tex);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendEquation(GL_FUNC_ADD);
    glDepthFunc(GL_LESS);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_POLYGON_OFFSET_FILL);
    std::vector<uint8_t> after;
    st.gl.Read(after);
    EXPECT_TRUE(after == clean) << "a pass drew with state it did not set";
  }
  RenderSettings::ambient = ambient;
  RenderSettings::fogColor = fog;
  RenderSettings::fogStart = fogStart;
  RenderSettings::fogEnd = fogEnd;
}
