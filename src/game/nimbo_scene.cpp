#include "game/nimbo_scene.h"

#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "engine/effects.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/startup_trace.h"
#include "game/camera/camera_follow.h"
#include "game/cat/auto_pilot.h"
#include "game/cat/cat_wardrobe.h"
#include "game/cat/player_controller.h"
#include "game/effects/fx.h"
#include "game/rules/game_manager.h"
#include "game/screens/ui_manager.h"
#include "game/sound/audio_fx.h"
#include "game/track/record_gate.h"
#include "game/track/track_spawner.h"
#include "scene/sky_dressing.h"

namespace {

// Paints what the first frame does not show, one texture a frame from the frame after it: the
// first picture waits for none of them, and no frame waits for more than one.
class LaterPainting : public Component {
 public:
  std::vector<std::function<void()>> jobs;
  void Update() override {
    if (!firstFrameGone_) {
      firstFrameGone_ = true;
      return;
    }
    if (next_ < jobs.size()) jobs[next_++]();
    if (next_ >= jobs.size()) {
      jobs = {};
      enabled = false;
    }
  }

 private:
  bool firstFrameGone_ = false;
  size_t next_ = 0;
};

}  // namespace

NimboScene BuildNimboScene(Scene& scene, const NimboSceneOptions& opt) {
  NimboScene s;
  s.assets = BuildSceneAssets(opt.fontDir);
  const SceneAssets& a = s.assets;
  StartupTrace::Note("assets and fonts");
  scene.CreateNode("LaterPainting")->Add<LaterPainting>()->jobs = std::move(s.assets.paintLater);

  // The synthesiser first: everything after it may play sounds from its first frame.
  s.audio = scene.CreateNode("AudioFx")->Add<AudioFx>();
  StartupTrace::Note("synthesis");
  StartupTrace::Figure("synthesis before first frame", s.audio->synthMsAtCreation);

  // The bot presses its keys before the runner reads them, so it comes before the runner.
  if (opt.autoplay) scene.CreateNode("AutoPilot")->Add<AutoPilot>();

  // The runner. Its volume is 0.9 wide, 0.8 tall and 1.0 deep around a centre 0.1 above its
  // origin: a BUG in the next lane starts 1.5 from the lane centre, far beyond the 0.45
  // half-width; on the ground its bottom (0.3) is below a barrier's top (0.8), and a jump of
  // the default height lifts it clear for about half a second.
  Node* runner = scene.CreateNode("Player");
  auto* box = runner->Add<BoxCollider>();
  box->center = {0, 0.1f, 0};
  box->size = {0.9f, 0.8f, 1.0f};
  runner->Add<Rigidbody>();
  CatRig rig = BuildCatRig(runner, a);
  s.player = runner->Add<PlayerController>();
  s.player->visual = rig.visual;
  s.player->head = rig.head;
  s.player->tailSegments = rig.tailSegments;
  s.player->paws = rig.paws;
  s.player->renderers = rig.renderers;
  s.player->CaptureRestPose();
  // The coats are the cat's own materials in other colours.
  s.wardrobe = runner->Add<CatWardrobe>();
  s.wardrobe->fur = a.catFur;
  s.wardrobe->cream = a.catCream;
  s.wardrobe->dark = a.catDark;
  s.wardrobe->eye = a.catEye;
  s.wardrobe->nose = a.catNose;
  StartupTrace::Note("cat");

  // The sky group follows the runner; the track builds the backdrop band into it.
  s.sky = scene.CreateNode("Sky");
  BuildSkyDressing(s.sky, a);

  Node* trackNode = scene.CreateNode("Track");
  s.track = trackNode->Add<TrackSpawner>();
  TrackSpawner* t = s.track;
  t->player = runner;
  t->groundMat = a.ground;
  t->sidewalkMat = a.sidewalk;
  t->stripeMat = a.stripe;
  t->edgeMat = a.edge;
  t->blockMat = a.block;
  t->barrierMat = a.barrier;
  t->batteryMat = a.battery;
  t->buildingMat = a.building;
  t->windowMat = a.window;
  t->windowMat2 = a.window2;
  t->billboardMat = a.billboard;
  t->billboardFrameMat = a.billboardFrame;
  t->facadeMatB = a.facadeB;
  t->adMats = a.ads;
  t->backdropMat = a.backdrop;
  t->districts = a.districts;
  t->darkMat = a.dark;
  t->eyeMat = a.eye;
  t->textMat = a.text;
  t->skyTextMat = a.skyText;
  t->brandFont = a.brandFont;
  t->sky = s.sky;

  // The record's gate stands on the road where this run's score passes the best.
  Node* gateNode = scene.CreateNode("RecordGate");
  s.gate = gateNode->Add<RecordGate>();
  Node* gateBody = gateNode->CreateChild("Gate");
  Node* glow = gateBody->CreateChild("Line");
  glow->localPosition = {0.0f, 0.04f, 0.0f};
  glow->localScale = {8.6f, 0.1f, 0.5f};
  auto* glowMesh = glow->Add<MeshRenderer>();
  glowMesh->mesh = a.cube;
  glowMesh->material = a.gate;
  glowMesh->castShadows = false;
  // Two slim posts at the road's edges make the line a gate seen from afar.
  for (float x : {-4.3f, 4.3f}) {
    Node* post = gateBody->CreateChild("Post");
    post->localPosition = {x, 1.2f, 0.0f};
    post->localScale = {0.12f, 2.4f, 0.12f};
    auto* r = post->Add<MeshRenderer>();
    r->mesh = a.cube;
    r->material = a.gate;
    r->castShadows = false;
  }
  s.gate->body = gateBody;
  s.gate->label = t->Label(gateBody, "BEST", {0.0f, 2.2f, 0.0f}, 0.32f, {1.0f, 0.85f, 0.3f, 1.0f});
  gateBody->SetActive(false);

  Node* light = scene.CreateNode("Moonlight");
  light->localRotation = Euler(50.0f, -30.0f, 0.0f);
  light->Add<DirectionalLight>();

  // Bursts and dust live in the world; they fall, slow down and fade where they were made.
  Node* fxNode = scene.CreateNode("Fx");
  s.fx = fxNode->Add<Fx>();
  auto* sparks = fxNode->CreateChild("Sparks")->Add<ParticleEmitter>(384);
  sparks->gravity = {0, -9.0f, 0};
  sparks->drag = 1.8f;
  sparks->endSizeFactor = 0.25f;
  s.fx->sparks = sparks;
  auto* dust = fxNode->CreateChild("Dust")->Add<ParticleEmitter>(64);
  dust->gravity = {0, -1.2f, 0};
  dust->drag = 3.0f;
  dust->endSizeFactor = 1.9f;
  dust->blend = BlendMode::Alpha;
  s.fx->dust = dust;

  Node* camNode = scene.CreateNode("Main Camera");
  camNode->localPosition = {0, 4.2f, -7.5f};
  camNode->localRotation = Euler(15.0f, 0.0f, 0.0f);
  s.camera = camNode->Add<Camera>();
  s.cameraRig = camNode->Add<CameraFollow>();
  s.cameraRig->target = runner;
  s.cameraRig->cam = s.camera;
  // Speed lines ride with the camera: emitted ahead of it on its own +z, streaking at it.
  auto* lines = camNode->CreateChild("SpeedLines")->Add<ParticleEmitter>(96);
  lines->worldSpace = false;
  lines->fadeOut = false;
  lines->stretch = 0.035f;
  s.fx->speedLines = lines;

  // The manager last among the world objects, so that everything it resets exists.
  Node* gmNode = scene.CreateNode("GameManager");
  // The hit flash: at full weight a red-tinted vignette over the whole screen.
  s.fx->hitVolume = gmNode->Add<PostVolume>();
  s.game = gmNode->Add<GameManager>();
  s.game->player = s.player;
  s.game->track = s.track;
  s.game->cameraRig = s.cameraRig;
  s.game->fx = s.fx;

  // The interface after the manager, so it sees each frame's score and combo.
  s.ui = scene.CreateNode("UI")->Add<UIManager>();
  s.ui->uiFont = a.uiFont;
  s.ui->wardrobe = s.wardrobe;
  if (!s.ui->uiFont && !opt.fontDir.empty())
    s.ui->uiFont = Font::LoadShared(opt.fontDir + "/DejaVuSans.ttf", "DejaVuSans", opt.fontDir + "/DejaVuSans-Bold.ttf");
  StartupTrace::Note("world objects");
  return s;
}

bool NimboAction(const std::string& name) {
  GameManager* gm = GameManager::I;
  if (!gm) return false;
  if (name == "coat_next" || name == "coat_prev") {
    // The menu's coat arrows; the wardrobe sits on the runner.
    CatWardrobe* w = gm->player ? gm->player->node()->Get<CatWardrobe>() : nullptr;
    if (gm->State == GameState::Menu && w) w->Step(name == "coat_next" ? 1 : -1);
  } else if (name == "play") {
    // The menu's play button.
    if (gm->State == GameState::Menu) gm->StartRun();
  } else if (name == "again") {
    if (gm->State == GameState::GameOver) gm->Restart();
  } else if (name == "revive") {
    if (gm->State == GameState::GameOver && !gm->Revived) gm->Revive();
  } else if (name == "menu") {
    if (gm->State == GameState::Paused || gm->State == GameState::GameOver) gm->GoToMenu();
  } else if (name == "pause") {
    gm->SetPaused(true);
  } else if (name == "resume") {
    gm->SetPaused(false);
  } else if (name == "mute") {
    gm->ToggleMute();
  } else {
    return false;
  }
  return true;
}

std::string RunReportJson(const GameManager& gm, int runIndex) {
  char buf[320];
  std::snprintf(buf, sizeof buf,
                "{\"run\":%d,\"distance\":%.1f,\"score\":%d,\"tokens\":%d,\"bestCombo\":%d,\"depleted\":%s,\"revived\":%s,"
                "\"newBest\":%s,\"best\":%d,\"runs\":%d}",
                runIndex, static_cast<double>(gm.Distance), gm.Score(), gm.Batteries, gm.BestComboRun,
                gm.EnergyDepleted ? "true" : "false", gm.Revived ? "true" : "false", gm.IsNewBest ? "true" : "false", gm.Data.best,
                gm.Data.runs);
  return buf;
}
