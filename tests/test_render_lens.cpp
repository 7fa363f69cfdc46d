// The real game rendered offscreen at the moments the camera comes closest to the track's
// objects: the forgiven hit of the tutorial, where the chase camera passes through the BUG,
// and the swing into the game-over pose after a crash beside tokens. Whatever stands between
// the lens and the cat may cover only a small part of the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/gui.h"
#include "engine/physics.h"
#include "game/track/track_components.h"
#include "platform/gl/renderer.h"
#include "platform/sdl/sdl_backend.h"
#include "world.h"

namespace {

constexpr const char* kTutorialDone = R"({"tutorialDone":true})";

struct LensStage {
  OffscreenGL gl;
  std::unique_ptr<GLRenderer> renderer;
  std::unique_ptr<World> world;
  int w, h;
  std::vector<uint8_t> base, px;
  bool ok = false;

  LensStage(int width, int height, const char* save) : w(width), h(height) {
    world = std::make_unique<World>(save);
    // "Mobile": no antialiasing to smear a dissolved object's holes and no shadows, so a
    // pixel that changes with the object is one the object drew.
    QualitySettings::SetQualityLevel(0, false);
    if (!gl.Create(w, h)) return;
    renderer = std::make_unique<GLRenderer>();
    renderer->renderScaleOverride = 1.0f;
    renderer->bloomStrength = 0.0f;  // a covered pixel is one the object itself drew
    if (!renderer->Init()) return;
    Screen::SetSize(w, h);
    ok = true;
  }
  ~LensStage() {
    renderer.reset();
    world.reset();
    Gui::BeginFrame();
    Gui::EndFrame();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      Screen::SetSize(w, h);
      world->Step();
    }
  }
  // The world alone: the interface's draw list is emptied first.
  void Draw(std::vector<uint8_t>& out) {
    Gui::BeginFrame();
    Gui::EndFrame();
    gl.Bind();
    renderer->Render(*world->scene, w, h);
    gl.Read(out);
  }
  // The share of the picture that `n` covers: each pixel counts by how much it changes when
  // `n` is hidden, so a thing half faded over a pixel covers half of it.
  float Cover(Node* n) {
    n->SetActive(false);
    Draw(px);
    n->SetActive(true);
    float covered = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
      int d = std::max({std::abs(px[i] - base[i]), std::abs(px[i + 1] - base[i + 1]), std::abs(px[i + 2] - base[i + 2])});
      covered += static_cast<float>(d) / 255.0f;
    }
    return covered / static_cast<float>(w * h);
  }
  // Of every token and obstacle nearer to the lens than the cat, the largest share.
  float WorstNear(std::string* what) {
    Camera* cam = world->s.camera;
    Node* camNode = cam->node();
    Vec3 eye = camNode->Position(), fwd = camNode->Forward();
    float subjectDepth = glm::dot(cam->fadeSubject - eye, fwd);
    Draw(base);
    float worst = 0.0f;
    auto consider = [&](Node* n, const char* kind) {
      Vec3 p = n->Position();
      // Wholly nearer than the cat: the far side of its volume.
      auto* box = n->Get<BoxCollider>();
      Vec3 mid = p + box->center, half = 0.5f * box->size;
      float depth = glm::dot(mid - eye, fwd) + glm::dot(glm::abs(fwd), half);
      if (depth >= subjectDepth || glm::length(p - eye) > 14.0f) return;
      float c = Cover(n);
      if (c > worst) {
        worst = c;
        char buf[128];
        std::snprintf(buf, sizeof buf, "%s at (%.2f, %.2f, %.2f), %.2f from the lens", kind, p.x, p.y, p.z, glm::length(p - eye));
        *what = buf;
      }
    };
    TrackSpawner& t = world->track();
    for (Battery* b : t.activeTokens) consider(b->node(), "a token");
    for (Obstacle* o : t.activeObstacles) consider(o->node(), o->kind == ObstacleKind::Bug ? "a BUG" : "a barrier");
    return worst;
  }
};

struct LensCase {
  const char* name;
  const char* save;
  // Lays out the track and the input after the run has started; returns the frames to play.
  std::function<int(LensStage&)> setUp;
  // The frames to look at: the runner's z, or the run being over.
  std::function<bool(LensStage&)> watch;
};

bool Over(LensStage& st) {
  GameState s = st.world->gm().State;
  return s == GameState::Dying || s == GameState::GameOver;
}

}  // namespace

// Every few frames, each token and obstacle wholly nearer to the lens than the cat is hidden
// once and the pixels it changes are counted: it may keep at most 2 % of the picture, at a
// landscape and a portrait screen. Before the fade judged things by how large they look, the
// tutorial's BUG kept up to 7.5 % of the portrait picture (a red screen door over the street).
TEST(RenderLens, NothingBetweenTheLensAndTheCatFillsThePicture) {
  const LensCase cases[] = {
      {"the tutorial: through the forgiven BUG, then into the barriers under the token arcs", "",
       [](LensStage&) { return 900; },
       [](LensStage& st) {
         float z = st.world->player().node()->Position().z;
         return (z > 70 && z < 95) || Over(st);
       }},
      {"a BUG in the middle lane with token lines on both sides", kTutorialDone,
       [](LensStage& st) {
         TrackSpawner& t = st.world->track();
         t.SpawnObstacle(ObstacleKind::Bug, 0, 32);
         t.SpawnTokenLine(-1, 32 - 7.5f, 5);
         t.SpawnTokenLine(1, 32 - 7.5f, 5);
         return 330;
       },
       Over},
      {"from the left lane, a BUG with tokens in the middle lane and an arc on the right", kTutorialDone,
       [](LensStage& st) {
         TrackSpawner& t = st.world->track();
         t.SpawnObstacle(ObstacleKind::Bug, -1, 32);
         t.SpawnTokenLine(0, 32 - 7.5f, 5);
         t.SpawnTokenArc(1, 32, 3);
         st.world->Tap(Key::Left);
         return 330;
       },
       Over},
  };
  for (const LensCase& c : cases) {
    for (auto size : {std::pair{256, 144}, std::pair{144, 256}}) {
      LensStage st(size.first, size.second, c.save);
      if (!st.ok) GTEST_SKIP() << "no offscreen GLES 3.0 context here";
      st.world->gm().StartRun();
      const int frames = c.setUp(st);
      float worst = 0.0f;
      std::string what = "nothing";
      int worstFrame = -1, looked = 0;
      bool crashed = false;
      for (int f = 0; f < frames; ++f) {
        st.Step();
        crashed = crashed || Over(st);
        if (f % 4 != 0 || !c.watch(st)) continue;
        ++looked;
        std::string w;
        float cover = st.WorstNear(&w);
        if (cover > worst) worst = cover, what = w, worstFrame = f;
      }
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(st.w) + "x" + std::to_string(st.h));
      EXPECT_TRUE(crashed) << "the run ends in the crash it was laid out for";
      EXPECT_GT(looked, 20);
      EXPECT_LT(worst, 0.02f) << what << " keeps " << worst * 100 << " % of the picture in frame " << worstFrame;
      std::printf("%s, %dx%d: at most %.1f %% (%s)\n", c.name, st.w, st.h, worst * 100, what.c_str());
    }
  }
}
