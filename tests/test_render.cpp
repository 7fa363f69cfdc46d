// The GLES renderer, offscreen: winding and culling, batching, in-place updates, text from
// the atlas, shadows by quality level, particles, the post flash and the GUI.
#include <gtest/gtest.h>

#include "game/track/track_spawner.h"
#include "platform/gl/targets.h"
#include "render_support.h"

namespace {

Mesh* Triangle(Vec3 a, Vec3 b, Vec3 c) {
  Mesh* m = Assets::NewMesh("Triangle");
  m->vertices = {a, b, c};
  m->normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  m->uv = {{0, 0}, {0, 1}, {1, 1}};
  m->indices = {0, 1, 2};
  m->RecalculateBounds();
  m->MarkChanged();
  return m;
}

// A flat quad in the x-y plane facing -z, [x0, x1] x [y0, y1] at depth z.
void WriteQuad(Mesh* m, float x0, float y0, float x1, float y1, float z) {
  m->Clear();
  m->vertices = {{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}};
  m->normals.assign(4, Vec3(0, 0, -1));
  m->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  m->indices = {0, 1, 2, 0, 2, 3};
  m->RecalculateBounds();
  m->MarkChanged();
}

}  // namespace

TEST(RenderWinding, ClockwiseToTheViewerIsTheFrontFace) {
  // The camera sits at the origin and looks along +z with x to the right and y up. Corners
  // that run clockwise on screen face it; their (b - a) x (c - a) points back at it.
  struct Case {
    const char* name;
    Vec3 a, b, c;
    bool visible;
  } cases[] = {
      {"clockwise", {-1, -1, 3}, {0, 1, 3}, {1, -1, 3}, true},
      {"counter-clockwise", {-1, -1, 3}, {1, -1, 3}, {0, 1, 3}, false},
  };
  for (const Case& c : cases) {
    RenderStage st(64, 64);
    REQUIRE_STAGE(st);
    st.Show(Triangle(c.a, c.b, c.c), st.Flat({1, 1, 1}), Vec3(0.0f));
    st.Render();
    Rgba centre = st.At(32, 40);
    EXPECT_EQ(centre.r > 200, c.visible) << c.name;
  }
}

TEST(RenderWinding, TheBoxBuilderCubeShowsItsOutsideOnly) {
  RenderStage st(64, 64);
  REQUIRE_STAGE(st);
  Mesh* cube = TrackSpawner::MeshBuilder::CreateCube();
  MeshRenderer* r = st.Show(cube, st.Flat({0, 1, 0}), {0, 0, 4});
  st.Render();
  EXPECT_GT(st.At(32, 32).g, 200) << "seen from outside, the near face is drawn";
  // From inside every face turns its back to the camera and is culled.
  r->node()->localPosition = Vec3(0.0f);
  r->node()->localScale = Vec3(3.0f);
  st.Render();
  EXPECT_EQ(st.Lit(), 0);
}

TEST(RenderBatching, SharedCubesTakeOneDrawAndOnesBehindTheCameraNone) {
  RenderStage st(128, 96);
  REQUIRE_STAGE(st);
  QualitySettings::SetQualityLevel(0, false);  // "Mobile": no shadow pass to count
  Mesh* cube = TrackSpawner::MeshBuilder::CreateCube();
  Mesh* twin = TrackSpawner::MeshBuilder::CreateCube();  // same content, another mesh
  Material* mat = st.Flat({0.8f, 0.4f, 0.2f});
  for (int i = 0; i < 100; ++i) st.Show(i % 2 ? cube : twin, mat, {static_cast<float>(i % 10) - 4.5f, static_cast<float>(i / 10) - 4.5f, 30});
  for (int i = 0; i < 50; ++i) st.Show(cube, mat, {0, 0, -5.0f - i});
  const RenderStats& s = st.Render();
  EXPECT_EQ(s.drawCalls - s.postDrawCalls, 1) << "the post-processing's passes aside";
  EXPECT_EQ(s.meshRenderers, 100);
  EXPECT_EQ(s.culled, 50);
  // Another material is another batch.
  st.Show(cube, st.Flat({0, 0, 1}), {0, 0, 10});
  const RenderStats& s2 = st.Render();
  EXPECT_EQ(s2.drawCalls - s2.postDrawCalls, 2);
}

// Small meshes are placed on the CPU and drawn together; a larger one is drawn instanced. A
// box turned, stretched and lit, with a texture and a shadow, must come out the same both ways.
TEST(RenderBatching, AMergedBoxLooksAsItsInstancedTwin) {
  auto draw = [](bool padded, std::vector<uint8_t>& out) {
    RenderStage st(96, 96);
    if (!st.ok) return false;
    QualitySettings::SetQualityLevel(1, true);  // "PC": the shadow map too
    st.camera->node()->localPosition = {0, 6, -6};
    st.camera->node()->localRotation = Euler(40, 0, 0);
    Mesh* box = TrackSpawner::MeshBuilder::CreateCube();
    if (padded) {
      // Unused corners past the merge's limit: the same box, drawn the other way.
      box = Assets::NewMesh("PaddedCube");
      const Mesh* cube = TrackSpawner::MeshBuilder::CreateCube();
      *box = *cube;
      box->gpu = 0;
      box->gpuVersion = 0;
      while (box->vertices.size() <= 64) {
        box->vertices.push_back(cube->vertices[0]);
        box->normals.push_back(cube->normals[0]);
        box->uv.push_back(cube->uv[0]);
      }
      box->MarkChanged();
    }
    Texture* tex = Assets::NewTexture("Checks", 4, 4);
    for (int i = 0; i < 16; ++i) tex->SetPixel(i % 4, i / 4, (i + i / 4) % 2 ? 255 : 40, 120, 60, 255);
    tex->Apply(true);
    Material* lit = st.Flat({1, 1, 1}, false);
    lit->mainTexture = tex;
    MeshRenderer* floor = st.Show(TrackSpawner::MeshBuilder::CreateCube(), st.Flat({0.7f, 0.7f, 0.7f}, false),
                                  {0, -0.5f, 0}, {12, 1, 12});
    floor->castShadows = false;
    MeshRenderer* r = st.Show(box, lit, {0.5f, 1.5f, 1.0f}, {2.0f, 1.0f, 0.6f});
    r->node()->localRotation = Euler(20, 35, 10);
    const RenderStats& s = st.Render();
    EXPECT_GT(s.shadowDrawCalls, 0);
    out = st.pixels;
    return true;
  };
  std::vector<uint8_t> merged, instanced;
  if (!draw(false, merged)) GTEST_SKIP() << "no offscreen GLES 3.0 context here";
  ASSERT_TRUE(draw(true, instanced));
  ASSERT_EQ(merged.size(), instanced.size());
  int differ = 0, lit = 0;
  for (size_t i = 0; i < merged.size(); i += 4) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(merged[i + c] - instanced[i + c]));
    if (d > 6) ++differ;
    if (merged[i] + merged[i + 1] + merged[i + 2] > 60) ++lit;
  }
  EXPECT_GT(lit, 2000) << "the floor and the box are in view";
  // The same triangles, rounded a little differently: at most a pixel's edge here and there.
  EXPECT_LE(differ, 12);
}

TEST(RenderUpdates, DynamicMeshesAndTexturesChangeInPlace) {
  RenderStage st(64, 64);
  REQUIRE_STAGE(st);
  Mesh* m = Assets::NewMesh("SegmentDynamic");
  m->dynamic = true;
  WriteQuad(m, -2, -2, 0, 2, 4);  // the left half of the view
  Texture* tex = Assets::NewTexture("Swatch", 2, 2);
  for (int i = 0; i < 4; ++i) tex->SetPixel(i % 2, i / 2, 255, 0, 0, 255);
  tex->Apply(true);
  Material* mat = st.Flat({1, 1, 1});
  mat->mainTexture = tex;
  st.Show(m, mat, Vec3(0.0f));
  st.Render();
  EXPECT_GT(st.At(16, 32).r, 200);
  EXPECT_LT(st.At(48, 32).r, 20);
  const uintptr_t handle = m->gpu;

  WriteQuad(m, 0, -2, 2, 2, 4);  // rewritten: now the right half
  for (int i = 0; i < 4; ++i) tex->SetPixel(i % 2, i / 2, 0, 0, 255, 255);
  tex->Apply(true);
  st.Render();
  EXPECT_LT(st.At(16, 32).b, 20);
  EXPECT_GT(st.At(48, 32).b, 200);
  EXPECT_LT(st.At(48, 32).r, 20);
  EXPECT_EQ(m->gpu, handle) << "a dynamic mesh keeps its buffer";

  // Emptied, it draws nothing; refilled, it is back.
  m->Clear();
  st.Render();
  EXPECT_EQ(st.Lit(), 0);
  WriteQuad(m, -2, -2, 2, 2, 4);
  st.Render();
  EXPECT_GT(st.At(32, 32).b, 200);
}

// A painter makes a texture's mipmaps ahead of its upload; a texture painted again after that
// shows its new pixels at every distance, not the levels made of the old ones.
TEST(RenderUpdates, MipmapsMadeAheadAreNotUsedOnceThePixelsChange) {
  RenderStage st(64, 64);
  REQUIRE_STAGE(st);
  Mesh* m = Assets::NewMesh("FarQuad");
  WriteQuad(m, -0.25f, -0.25f, 0.25f, 0.25f, 4);  // about 8 pixels across: a 64-texel texture's small levels
  Texture* tex = Assets::NewTexture("FarSwatch", 64, 64);
  auto paint = [tex](uint8_t r, uint8_t b) {
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) tex->SetPixel(x, y, r, 0, b, 255);
    tex->Apply(true);
  };
  tex->mipmaps = true;
  paint(255, 0);
  tex->BuildMipChain();
  ASSERT_EQ(tex->mipChain.size(), Texture::MipChainBytes(64, 64));
  Material* mat = st.Flat({1, 1, 1});
  mat->mainTexture = tex;
  st.Show(m, mat, Vec3(0.0f));
  st.Render();
  EXPECT_GT(st.At(32, 32).r, 200);
  paint(0, 255);  // no new chain made
  st.Render();
  EXPECT_LT(st.At(32, 32).r, 20);
  EXPECT_GT(st.At(32, 32).b, 200);
  // The levels: each the rounded average of the texels under it, odd edges included.
  Texture odd(3, 2);
  const uint8_t v[6] = {0, 10, 20, 30, 40, 51};
  for (int i = 0; i < 6; ++i) odd.SetPixel(i % 3, i / 3, v[i], v[i], v[i], 255);
  odd.BuildMipChain();
  ASSERT_EQ(odd.mipChain.size(), 4u);  // 3x2 goes to 1x1 at once
  EXPECT_EQ(odd.mipChain[0], 25);      // (0+10+20+30+40+51)/6 = 25.17
  EXPECT_EQ(odd.mipChain[3], 255);
}

// Every level, at even and odd sizes and at the thin ones, is the rounded average of the
// texels under each of its own: two a side, three at an odd last column or row, one where the
// side is a single texel.
TEST(RenderUpdates, MipLevelsAverageTheTexelsUnderThem) {
  const int sizes[][2] = {{2, 2}, {3, 2}, {2, 3}, {5, 5}, {1, 7}, {7, 1}, {64, 33}, {33, 64}, {300, 200}};
  uint32_t seed = 12345;
  for (const auto& sz : sizes) {
    const int w = sz[0], h = sz[1];
    std::vector<uint8_t> src(static_cast<size_t>(w) * h * 4);
    for (auto& b : src) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    int dw = 0, dh = 0;
    std::vector<uint8_t> dst(static_cast<size_t>(std::max(1, w / 2)) * std::max(1, h / 2) * 4);
    Texture::MipLevel(src.data(), w, h, dst.data(), dw, dh);
    ASSERT_EQ(dw, std::max(1, w / 2));
    ASSERT_EQ(dh, std::max(1, h / 2));
    auto under = [](int i, int n, int dn) {
      if (n == 1) return std::pair<int, int>(0, 0);
      return std::pair<int, int>(2 * i, i == dn - 1 ? n - 1 : 2 * i + 1);
    };
    int wrong = 0;
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x) {
        const auto [x0, x1] = under(x, w, dw);
        const auto [y0, y1] = under(y, h, dh);
        for (int c = 0; c < 4; ++c) {
          unsigned sum = 0, n = 0;
          for (int sy = y0; sy <= y1; ++sy)
            for (int sx = x0; sx <= x1; ++sx, ++n) sum += src[(static_cast<size_t>(sy) * w + sx) * 4 + c];
          if (dst[(static_cast<size_t>(y) * dw + x) * 4 + c] != (sum + n / 2) / n) ++wrong;
        }
      }
    EXPECT_EQ(wrong, 0) << w << "x" << h;
  }
}

// A target GL cannot make is refused: at once by a frame that may wait for the answer, by the
// next call after one that may not (the world's first frame after a lean one), and by every
// call after, until it is made again at a size that works.
TEST(RenderUpdates, AnIncompleteTargetIsRefusedOnceAsked) {
  RenderStage st(64, 64);
  REQUIRE_STAGE(st);
  GLint most = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
  for (bool mayWait : {true, false}) {
    gl::Target t;
    EXPECT_EQ(t.Ensure(most + 1, 4, false, true, mayWait), !mayWait);
    EXPECT_FALSE(t.Ensure(most + 1, 4, false, true, true));
    EXPECT_FALSE(t.Ensure(most + 1, 4, false, true, false));
    EXPECT_TRUE(t.Ensure(8, 8, false, true, true));
    t.Destroy();
  }
  while (glGetError() != GL_NO_ERROR) {
  }
}

TEST(RenderText, LabelsDrawFromTheAtlasAndSurviveItsRebuild) {
  RenderStage st(128, 64);
  REQUIRE_STAGE(st);
  std::unique_ptr<Font> font = Font::Load(std::string(NIMBO_FONT_DIR) + "/DejaVuSans-Bold.ttf", "Label");
  if (!font) GTEST_SKIP() << "no DejaVu font";
  Node* n = st.scene->CreateNode("Label");
  n->localPosition = {0, 0, 5};
  auto* tm = n->Add<TextMesh>();
  tm->font = font.get();
  tm->text = "BUG";
  tm->characterSize = 0.3f;
  tm->color = Color(1, 1, 0, 1);
  const RenderStats& s = st.Render();
  EXPECT_EQ(s.textLabels, 1);
  const int lit = st.Lit(60);
  EXPECT_GT(lit, 200);
  EXPECT_GT(st.At(64, 32).r + st.At(60, 32).r + st.At(68, 32).r, 0) << "the label is centred on its node";

  // Many new characters at a new size force the atlas to grow and repack: every glyph moves.
  const int before = font->rebuilds();
  std::string many;
  for (char c = 33; c < 127; ++c) many += c;
  font->RequestCharacters(many, 120, false);
  font->RequestCharacters("ЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЭЮЯ", 120, false);
  ASSERT_GT(font->rebuilds(), before);
  st.Render();
  EXPECT_NEAR(st.Lit(60), lit, lit / 20) << "the label was laid out again from the new atlas";

  // A new text is laid out anew.
  tm->text = "BUGS AHEAD";
  st.Render();
  EXPECT_GT(st.Lit(60), lit);
}

TEST(RenderShadows, CastOnlyOnThePcLevel) {
  for (int level : {1, 0}) {
    RenderStage st(96, 96);
    REQUIRE_STAGE(st);
    QualitySettings::SetQualityLevel(level, true);
    ASSERT_EQ(QualitySettings::ShadowsEnabled(), level == 1);
    // Looking straight down at a lit floor with a box floating above it. The moon shines
    // down and toward +z (screen up), so the shadow shows just above the box on screen.
    st.camera->node()->localPosition = {0, 10, 0};
    st.camera->node()->localRotation = Euler(90, 0, 0);
    st.light->node()->localRotation = Euler(60, 0, 0);
    Mesh* cube = TrackSpawner::MeshBuilder::CreateCube();
    MeshRenderer* floor = st.Show(cube, st.Flat({0.8f, 0.8f, 0.8f}, false), {0, -0.5f, 0}, {20, 1, 20});
    floor->castShadows = false;
    st.Show(cube, st.Flat({0.8f, 0.8f, 0.8f}, false), {0, 2, 0}, {1.5f, 1.5f, 1.5f});
    const RenderStats& s = st.Render();
    // Floor at z = 1.8 is in the shadow and outside the box's own outline; z = -3 is open.
    Rgba under = st.At(48, 48 - static_cast<int>(1.8f / (10.0f * std::tan(30.0f * kDeg2Rad)) * 48.0f));
    Rgba open = st.At(48, 48 + static_cast<int>(3.0f / (10.0f * std::tan(30.0f * kDeg2Rad)) * 48.0f));
    if (level == 1) {
      EXPECT_GT(s.shadowDrawCalls, 0);
      EXPECT_LT(under.r + 30, open.r) << "shadowed floor is darker";
    } else {
      EXPECT_EQ(s.shadowDrawCalls, 0);
      EXPECT_NEAR(under.r, open.r, 4);
    }
  }
}

TEST(RenderOverlays, ParticlesPostFlashAndGui) {
  RenderStage st(96, 64);
  REQUIRE_STAGE(st);
  Node* fx = st.scene->CreateNode("Sparks");
  auto* sparks = fx->Add<ParticleEmitter>(16);
  ParticleEmitter::EmitParams p;
  p.position = {0, 0, 5};
  p.color = Color32{255, 128, 0, 255};
  p.size = 1.0f;
  p.lifetime = 1.0f;
  sparks->Emit(p);
  // A streak: speed lines in the camera's own space, along their velocity.
  Node* lineNode = st.camera->node()->CreateChild("Lines");
  auto* lines = lineNode->Add<ParticleEmitter>(4);
  lines->worldSpace = false;
  lines->stretch = 0.05f;
  lines->fadeOut = false;
  p.position = {1.5f, 0, 6};
  p.velocity = {0, 30, 0};
  p.size = 0.1f;
  p.color = Color32{255, 255, 255, 255};
  lines->Emit(p);
  const RenderStats& s = st.Render();
  EXPECT_EQ(s.particles, 2);
  // An additive dot keeps its colour at the rim and burns white at the heart.
  Rgba heart = st.At(48, 32), rim = st.At(51, 32);
  EXPECT_GT(heart.r, 150);
  EXPECT_GT(heart.g, 100);
  EXPECT_GT(heart.b, 60);
  EXPECT_GT(rim.r, 50);
  EXPECT_LT(rim.b, 15);
  EXPECT_GT(rim.r, rim.g + 20);

  // The post flash: at full weight a red vignette, stronger at the edges.
  Node* vol = st.scene->CreateNode("Post");
  auto* post = vol->Add<PostVolume>();
  post->weight = 1.0f;
  st.Render();
  Rgba corner = st.At(1, 1), mid = st.At(30, 50);
  EXPECT_GT(corner.r, 120);
  EXPECT_LT(corner.g, 40);
  EXPECT_GT(corner.r, mid.r);
  post->weight = 0.0f;
  st.Render();
  EXPECT_LT(st.At(1, 1).r, 5);

  // The GUI on top: a white texture drawn in the top-left corner, pixels from the top.
  Gui::Reset();
  Gui::BeginFrame();
  Gui::DrawTexture(Rect(0, 0, 20, 10), Texture::White());
  Gui::EndFrame();
  const RenderStats& g = st.Render();
  EXPECT_GE(g.guiDrawCalls, 1);
  EXPECT_GT(st.At(5, 5).g, 240);
  EXPECT_LT(st.At(5, 20).g, 60);
}

TEST(RenderGuards, BrokenMeshesAndAMissingCameraDoNotFail) {
  RenderStage st(32, 32);
  REQUIRE_STAGE(st);
  Mesh* bad = Assets::NewMesh("Bad");
  bad->vertices = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
  bad->indices = {0, 1, 7};  // past the vertices
  bad->RecalculateBounds();
  st.Show(bad, st.Flat({1, 1, 1}), Vec3(0.0f));
  st.Show(Assets::NewMesh("Empty"), st.Flat({1, 1, 1}), Vec3(0.0f));
  const RenderStats& s = st.Render();
  EXPECT_EQ(s.drawCalls - s.postDrawCalls, 0);
  st.camera->enabled = false;
  st.Render();
  EXPECT_EQ(st.Lit(), 0);
}

TEST(RenderFade, SmallThingsAtTheLensDissolveAndTheStreetDoesNot) {
  RenderStage st(64, 48);
  REQUIRE_STAGE(st);
  QualitySettings::SetQualityLevel(0, false);
  st.renderer->bloomStrength = 0.0f;
  Mesh* cube = TrackSpawner::MeshBuilder::CreateCube();
  // A token right in front of the lens fills the view.
  MeshRenderer* token = st.Show(cube, st.Flat({0.3f, 0.9f, 1.0f}), {0, 0, 1.0f}, Vec3(1.2f));
  st.Render();
  const int all = st.Lit();
  EXPECT_GT(all, 64 * 48 * 9 / 10);
  st.camera->fadeNear = 1.6f;
  st.Render();
  EXPECT_LT(st.Lit(), all / 2) << "dissolved: most of the screen shows through";
  // Deep in the tube toward the subject it dissolves too, and the subject itself stays.
  st.camera->fadeNear = 0.0f;
  st.camera->fadeRadius = 0.7f;
  st.camera->fadeSubject = {0, 0, 8};
  token->node()->localPosition = {0, 0, 3};
  token->node()->localScale = Vec3(0.6f);
  MeshRenderer* subject = st.Show(cube, st.Flat({1, 0.5f, 0.1f}), {0, 0, 8}, Vec3(0.8f));
  st.Render();
  const int tokenPixels = st.Lit();
  token->enabled = false;
  st.Render();
  const int subjectOnly = st.Lit();
  EXPECT_LT(tokenPixels - subjectOnly, 60) << "the token in the tube is mostly gone";
  EXPECT_GT(subjectOnly, 10) << "the subject is drawn";
  // Something large (a street, a block around the camera) never dissolves.
  token->enabled = true;
  subject->enabled = false;
  token->node()->localPosition = {0, 0, 1.5f};
  token->node()->localScale = Vec3(8.0f);
  st.camera->fadeNear = 1.6f;
  st.Render();
  EXPECT_EQ(st.Lit(), 0) << "seen from inside, its faces are culled as before";
  token->node()->localPosition = {0, 0, 5.5f};
  st.Render();
  EXPECT_GT(st.Lit(), 64 * 48 * 9 / 10);
}

TEST(RenderFade, WhatLooksLargeBetweenTheLensAndTheSubjectGoesAndGroupsGoAsOne) {
  RenderStage st(64, 48);
  REQUIRE_STAGE(st);
  QualitySettings::SetQualityLevel(0, false);
  st.renderer->bloomStrength = 0.0f;
  Mesh* cube = TrackSpawner::MeshBuilder::CreateCube();
  // Off the line of sight, 4 units out: it covers about a twentieth of the view.
  MeshRenderer* token = st.Show(cube, st.Flat({0.3f, 0.9f, 1.0f}), {-1.2f, 0, 4.0f}, Vec3(1.0f));
  st.Render();
  EXPECT_GT(st.Lit(), 64 * 48 / 25);
  const long whole = st.Light();
  // Wholly nearer than the subject, it thins as a thing passed by...
  st.camera->fadeRadius = 0.7f;
  st.camera->fadeMargin = 0.9f;
  st.camera->fadeSubject = {0, 0, 8};
  st.Render();
  const long passed = st.Light();
  EXPECT_LT(passed, whole);
  EXPECT_GT(passed, whole / 10);
  // ... and, being five times the share at which such a thing is gone, it goes.
  st.camera->fadeCover = 0.02f;
  st.Render();
  EXPECT_EQ(st.Lit(), 0);
  st.camera->fadeCover = 0.6f;
  st.Render();
  EXPECT_EQ(st.Light(), passed) << "below a third of that share it only thins";
  // The same box beyond the subject's plane stays: it is not in the way.
  st.camera->fadeCover = 0.02f;
  token->node()->localPosition = {-4.0f, 0, 12.0f};
  token->node()->localScale = Vec3(3.0f);
  st.Render();
  EXPECT_GT(st.Lit(), 64 * 48 / 20);
  token->enabled = false;

  // A group dissolves as one, judged by its box: a part of it that would stay by itself
  // (here out beyond the subject, off the line of sight) goes with it. Under a group that
  // never fades nothing does.
  Node* group = st.scene->CreateNode("Group");
  group->localPosition = {1.0f, 0, 3.0f};
  auto* fg = group->Add<FadeGroup>();
  fg->size = Vec3(1.2f);
  st.Show(cube, st.Flat({1, 0.2f, 0.3f}), Vec3(0.0f), Vec3(1.2f), group);
  st.Show(cube, st.Flat({1, 1, 1}), {0, 0, 6.0f}, Vec3(0.8f), group);
  st.Render();
  EXPECT_EQ(st.Lit(), 0);
  fg->enabled = false;
  st.Render();
  const int part = st.Lit();
  EXPECT_GT(part, 4) << "by itself the far part stays";
  EXPECT_LT(part, 40) << "and the near one goes";
  fg->enabled = true;
  fg->never = true;
  st.Render();
  EXPECT_GT(st.Lit(), 64 * 48 / 20);
}

TEST(RenderRim, ARimLitBoxIsDrawnRoundByALineEvenFaceOn) {
  RenderStage st(64, 64);
  REQUIRE_STAGE(st);
  QualitySettings::SetQualityLevel(0, false);
  st.renderer->bloomStrength = 0.0f;
  Mesh* cube = TrackSpawner::MeshBuilder::CreateCube();
  Material* fur = st.Flat({0.8f, 0.45f, 0.15f}, false);
  st.Show(cube, fur, {0, 0, 4}, Vec3(2.0f));
  auto brightness = [&](int x, int y) {
    Rgba p = st.At(x, y);
    return p.r + p.g + p.b;
  };
  st.Render();
  int left = 0;  // the face's first column on the middle row
  while (left < 32 && brightness(left, 32) < 40) ++left;
  ASSERT_GT(left, 4);
  const int plainEdge = brightness(left, 32), plainMiddle = brightness(32, 32);
  EXPECT_NEAR(plainEdge, plainMiddle, 12) << "without a rim the face is even";
  fur->rim = Color(0.55f, 0.78f, 1.0f, 1.0f);
  st.Render();
  EXPECT_GT(brightness(left, 32), plainEdge + 60) << "along the edge, facing the lens square on";
  EXPECT_NEAR(brightness(32, 32), plainMiddle, 12) << "the middle of the face stays as it was";
  EXPECT_GT(st.At(left, 32).b, st.At(32, 32).b + 15) << "in the rim's cool colour";
}

TEST(RenderFade, AThingOfSeveralPartsFadesAsOneOnPcAndPartByPartOnMobile) {
  // A small white box in front of a larger red one, both of one group that is half gone (a
  // thing passed by between the lens and the subject; the white one, nearer the lens, more
  // so). On "PC" only the nearest surface of the group blends over the wall behind, so the red
  // box does not show through the white one; on "Mobile" each part blends by itself and it
  // does. Either way the white box shows thinned, with the wall through it.
  for (int level : {1, 0}) {
    RenderStage st(64, 48);
    REQUIRE_STAGE(st);
    QualitySettings::SetQualityLevel(level, false);
    st.renderer->bloomStrength = 0.0f;
    st.renderer->antialias = false;
    Mesh* cube = TrackSpawner::MeshBuilder::CreateCube();
    st.Show(cube, st.Flat({0.1f, 0.3f, 0.8f}), {0, 0, 20.0f}, Vec3(30.0f, 30.0f, 1.0f));  // a blue wall behind
    Node* group = st.scene->CreateNode("Group");
    group->localPosition = {-1.2f, 0, 4.0f};
    group->Add<FadeGroup>()->size = Vec3(1.0f);
    MeshRenderer* back = st.Show(cube, st.Flat({1, 0.1f, 0.1f}), {0, 0, 0.2f}, Vec3(1.0f), group);
    st.Show(cube, st.Flat({1, 1, 1}), {0, 0, -0.32f}, {0.5f, 0.5f, 0.04f}, group);  // as a BUG's eye on its body
    st.camera->fadeRadius = 0.7f;
    st.camera->fadeMargin = 0.9f;
    st.camera->fadeSubject = {0, 0, 8};
    const Vec3 p = st.camera->WorldToScreenPoint({-1.2f, 0, 3.68f});
    const int x = static_cast<int>(p.x), y = 48 - 1 - static_cast<int>(p.y);
    st.Render();
    const Rgba both = st.At(x, y);
    back->enabled = false;
    st.Render();
    const Rgba front = st.At(x, y);
    group->SetActive(false);
    st.Render();
    const Rgba wall = st.At(x, y);
    SCOPED_TRACE(level == 1 ? "PC" : "Mobile");
    EXPECT_GT(front.r, wall.r + 2) << "the white box shows, thinned";
    EXPECT_LT(front.r, 200);
    EXPECT_GT(front.b, 100) << "and the wall through it";
    if (level == 1) EXPECT_EQ(both.g, front.g) << "the red box stays hidden behind the white one";
    else EXPECT_LT(both.g, front.g) << "the red box shows through the white one";
  }
}

// The hero's line: a warm line just inside an outlined group's silhouette and a dark one just
// outside, at the picture's full size whatever the render scale; nothing else changes.
TEST(RenderOutline, AnOutlinedGroupGetsAWarmLineInsideAndADarkOneOutsideAtAnyScale) {
  for (float scale : {1.0f, 0.3f}) {
    SCOPED_TRACE(scale);
    RenderStage st(360, 360);
    REQUIRE_STAGE(st);
    QualitySettings::SetQualityLevel(0, false);
    st.renderer->bloomStrength = 0.0f;
    st.renderer->renderScaleOverride = scale;
    st.camera->background = Color(0.45f, 0.45f, 0.5f, 1);
    Mesh* cube = TrackSpawner::MeshBuilder::CreateCube();
    Node* hero = st.scene->CreateNode("Hero");
    st.Show(cube, st.Flat({0.3f, 0.3f, 0.3f}), {0, 0, 4}, Vec3(2.0f), hero);
    FadeGroup* group = hero->Add<FadeGroup>();
    auto sum = [&](int x) {
      Rgba p = st.At(x, 180);
      return p.r + p.g + p.b;
    };
    st.Render();
    int left = 0;  // the box's first column on the middle row, darker than the background
    const int background = sum(0);
    while (left < 180 && sum(left) > background - 60) ++left;
    ASSERT_GT(left, 20);
    const int middle = sum(180), past = sum(left - 12);
    group->outline = true;
    st.Render();
    const Rgba in = st.At(left + 1, 180);
    EXPECT_GT(in.r, 200) << "just inside: a bright line";
    EXPECT_GT(in.r, in.b + 60) << "and a warm one";
    EXPECT_LT(sum(left - 2), 40) << "just outside: a dark line";
    EXPECT_NEAR(sum(180), middle, 3) << "the middle stays as it was";
    EXPECT_NEAR(sum(left - 12), past, 3) << "and so does the background past the line";
    st.renderer->outlines = false;
    st.Render();
    EXPECT_NEAR(sum(left + 1), sum(180), 12) << "without the line the edge is the box's own";
  }
}

// The line is traced only within the rectangle the outlined meshes cover on screen: a box
// turned on its corner reaches past its unturned self, and is lined out to its tips.
TEST(RenderOutline, ABoxTurnedOnItsCornerIsLinedToItsTips) {
  RenderStage st(360, 360);
  REQUIRE_STAGE(st);
  QualitySettings::SetQualityLevel(0, false);
  st.renderer->bloomStrength = 0.0f;
  st.camera->background = Color(0.45f, 0.45f, 0.5f, 1);
  Node* hero = st.scene->CreateNode("Hero");
  MeshRenderer* box = st.Show(TrackSpawner::MeshBuilder::CreateCube(), st.Flat({0.3f, 0.3f, 0.3f}), {0, 0, 4}, Vec3(2.0f), hero);
  box->node()->localRotation = AngleAxis(45.0f, {0, 0, 1});
  hero->Add<FadeGroup>()->outline = true;
  st.Render();
  auto sum = [&](int x, int y) {
    Rgba p = st.At(x, y);
    return p.r + p.g + p.b;
  };
  // Along the middle row and the middle column, from the edge in: the dark line, then the
  // warm one, at both tips.
  const int background = sum(0, 180);
  int left = 0, top = 0;
  while (left < 180 && sum(left, 180) > background - 60) ++left;
  while (top < 180 && sum(180, top) > background - 60) ++top;
  ASSERT_GT(left, 20);
  ASSERT_GT(top, 20);
  EXPECT_LT(sum(left, 180), 40) << "a dark line at the left tip";
  EXPECT_LT(sum(180, top), 40) << "and at the top one";
  int x = left, y = top;
  while (x < 180 && sum(x, 180) < 40) ++x;
  while (y < 180 && sum(180, y) < 40) ++y;
  EXPECT_GT(st.At(x + 1, 180).r, 200) << "the warm line inside the left tip";
  EXPECT_GT(st.At(180, y + 1).r, 200) << "and inside the top one";
}
