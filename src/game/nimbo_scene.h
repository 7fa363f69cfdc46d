#pragma once
// Builds the one scene: every object of the game, wired to each other.
#include <string>

#include "engine/scene.h"
#include "scene/scene_assets.h"

class GameManager;
class PlayerController;
class TrackSpawner;
class CameraFollow;
class Fx;
class AudioFx;
class Camera;
class UIManager;
class CatWardrobe;
class RecordGate;

struct NimboSceneOptions {
  std::string fontDir;
  bool autoplay = false;  // a bot plays through the input devices
};

struct NimboScene {
  SceneAssets assets;
  GameManager* game = nullptr;
  PlayerController* player = nullptr;
  TrackSpawner* track = nullptr;
  CameraFollow* cameraRig = nullptr;
  Camera* camera = nullptr;
  Fx* fx = nullptr;
  AudioFx* audio = nullptr;
  UIManager* ui = nullptr;
  CatWardrobe* wardrobe = nullptr;
  RecordGate* gate = nullptr;
  Node* sky = nullptr;
};

NimboScene BuildNimboScene(Scene& scene, const NimboSceneOptions& opt);

// What the interface's buttons do, by name, for input scripts and the bot: "play", "again",
// "revive", "menu", "pause", "resume", "mute", and the menu's coat arrows "coat_next" and
// "coat_prev". False for an unknown name.
bool NimboAction(const std::string& name);

// The finished run as one JSON line.
std::string RunReportJson(const GameManager& gm, int runIndex);
