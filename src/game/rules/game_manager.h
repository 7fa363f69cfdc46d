#pragma once
// The spine of the game: the state machine, the run lifecycle, the run rules, time control,
// pause, the revive and interstitial flows, and the save record.
#include <functional>
#include <string>
#include <string_view>

#include "engine/event.h"
#include "engine/scene.h"
#include "game/rules/game_state.h"
#include "game/save/save_data.h"

class PlayerController;
class TrackSpawner;
class CameraFollow;
class Fx;

class GameManager : public Component {
 public:
  static inline GameManager* I = nullptr;

  // Scene references.
  PlayerController* player = nullptr;
  TrackSpawner* track = nullptr;
  CameraFollow* cameraRig = nullptr;
  Fx* fx = nullptr;

  // Tunables.
  float baseSpeed = 10.0f;
  float maxSpeed = 25.0f;
  float speedRamp = 1700.0f;
  float maxEnergy = 100.0f;
  float batteryEnergy = 5.0f;
  float drainStart = 3.0f;
  float drainEnd = 8.5f;
  int32_t tokenScore = 2;
  int32_t nearMissScore = 15;
  int32_t perfectJumpScore = 10;
  float comboWindow = 1.15f;

  // Run state, written only here.
  GameState State = GameState::Loading;
  float Distance = 0.0f;
  int32_t Batteries = 0;
  float Energy = 0.0f;
  bool Revived = false;
  bool EnergyDepleted = false;
  bool IsNewBest = false;
  int32_t Combo = 0;
  int32_t BestComboRun = 0;
  float LastTokenTime = -10.0f;
  bool TutorialRun = false;
  SaveData Data;
  Event<const std::string&> OnToast;
  Event<const std::string&, Vec3> OnPopup;

  // Curves and derived values.
  float SpeedAt(float d) const;
  float DifficultyAt(float d) const;
  float Speed() const { return SpeedAt(Distance); }
  float Difficulty() const { return DifficultyAt(Distance); }
  float Speed01() const;
  bool LowEnergy() const { return State == GameState::Playing && Energy < 0.25f * maxEnergy; }
  int32_t Score() const;
  // The hint the HUD shows now; empty for none.
  std::string_view HintKey() const;

  // Operations.
  void StartRun();
  void Crash(const Vec3& at);
  void CollectBattery(const Vec3& at);
  void NearMiss(const Vec3& at);
  void PerfectJump(const Vec3& at);
  void SetPaused(bool paused);
  void Revive();
  void Restart();
  void GoToMenu();
  void ToggleMute();

  // Hooks.
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focused) override;

  // Read by tests and the headless report.
  int32_t BonusScore() const { return bonusScore; }
  float HitStop() const { return hitStop; }
  float SlowMo() const { return slowMo; }
  int32_t RunsSinceAd() const { return runsSinceAd; }
  bool AdBusy() const { return adBusy; }
  int32_t NextMilestone() const { return nextMilestone; }
  // Called whenever a run ends (after the record is stored), with the run's figures.
  std::function<void(const GameManager&)> onRunEnded;

 private:
  void EndRun(bool depleted);
  void Persist();
  // The record's text, kept with room for the longest one: storing it allocates nothing.
  std::string saveText;
  void UpdateTimeScale();
  void OnExternalPause(bool paused);
  void OnLanguage(const std::string& lang);
  void OnLoaded(const std::string& text);
  void WithInterstitial(std::function<void()> then);
  void ReturnToMenu();

  int32_t bonusScore = 0;
  int32_t bankedBatteries = 0;
  int32_t runsSinceAd = 0;
  int32_t nextMilestone = 0;
  bool adBusy = false;
  bool tutorialForgiven = false;
  float hitStop = 0.0f;
  float slowMo = 1.0f;
  float dyingTimer = 0.0f;
  float lowBeepTimer = 0.0f;
  uint32_t pauseTicket = 0;
  // The text of a toast or popup, built in place so that an event allocates nothing.
  std::string eventText = std::string(128, ' ');
};
