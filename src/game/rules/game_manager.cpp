/*
 * Drives a run from start-up to game over and applies the rules that change score, energy and
 * combo. Start-up is a chain of callbacks: Start asks the bridge for the language, OnLanguage asks
 * for the record, and OnLoaded opens the menu. State gates nearly everything after that: the event
 * methods do nothing outside Playing, and EndRun is the one way into Dying, which Update turns
 * into GameOver. Data is the saved record and Persist is its way to the store, while time scale is
 * chosen in one place, UpdateTimeScale.
 */
#include "game/rules/game_manager.h"

#include <cmath>

#include "engine/audio.h"
#include "engine/host.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "game/camera/camera_follow.h"
#include "game/cat/input_helper.h"
#include "game/cat/player_controller.h"
#include "game/effects/fx.h"
#include "game/effects/haptic_cues.h"
#include "game/portal/orvik_bridge.h"
#include "game/screens/loc.h"
#include "game/sound/audio_fx.h"
#include "game/track/track_spawner.h"

const char* GameStateName(GameState s) {
  switch (s) {
    case GameState::Loading: return "Loading";
    case GameState::Menu: return "Menu";
    case GameState::Playing: return "Playing";
    case GameState::Paused: return "Paused";
    case GameState::Dying: return "Dying";
    case GameState::GameOver: return "GameOver";
  }
  return "?";
}

namespace {
// Folds ASCII letters only; bytes of other alphabets must match exactly.
bool ContainsIgnoreCase(const std::string& hay, const std::string& needle) {
  auto lower = [](std::string s) {
    for (auto& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
  };
  return lower(hay).find(lower(needle)) != std::string::npos;
}
}  // namespace

// ---- Start-up ------------------------------------------------------------------------------

void GameManager::Awake() {
  I = this;
  Application::targetFrameRate = 60;

  const std::string word = Host::IsMobilePlatform() ? "Mobile" : "PC";
  const auto& names = QualitySettings::names();
  // The first level whose name contains the word wins; with no match the current level stays.
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    if (ContainsIgnoreCase(names[i], word)) {
      if (QualitySettings::GetQualityLevel() != i) QualitySettings::SetQualityLevel(i, true);
      break;
    }
  }

  // Start calls the bridge with no null check, so a scene without one gets it here.
  if (!OrvikBridge::I && node()->scene()) {
    Node* b = node()->scene()->CreateNode("OrvikBridge");
    b->Add<OrvikBridge>();
  }
  // The callback captures this, so the ticket is kept for OnDestroy to unsubscribe before the
  // object goes.
  pauseTicket = OrvikBridge::PauseChanged().Subscribe([this](bool p) { OnExternalPause(p); });
  // Only a text that reads as a record counts as a whole save: a damaged one then gives way
  // to the newest whole copy on disk, and is never rotated over it.
  Prefs::SetValidator(OrvikBridge::PrefsKey, [](const std::string& text) { return SaveData::FromJson(text).has_value(); });
  // The first store of a record, in the middle of a run, then finds its room ready.
  saveText.reserve(SaveData::MaxJsonBytes);
  Prefs::Reserve(OrvikBridge::PrefsKey, SaveData::MaxJsonBytes);
  // Two windows on one save folder: each store keeps what the other window played.
  Prefs::SetMerger(OrvikBridge::PrefsKey, MergeRecordTexts);
}

void GameManager::Start() {
  OrvikBridge::I->Init([this](std::string lang) { OnLanguage(lang); });
}

void GameManager::OnLanguage(const std::string& lang) {
  Loc::SetLanguage(lang);
  OrvikBridge::I->Load([this](std::string text) { OnLoaded(text); });
}

void GameManager::OnLoaded(const std::string& text) {
  // An empty text leaves Data as it is; a text that does not read replaces it with a fresh record.
  if (!text.empty()) {
    auto read = SaveData::FromJson(text);
    if (!read) Log::WarnOnce("save-record", "the saved record does not read and no older copy does; starting from a fresh record");
    Data = read ? *read : SaveData{};
  }
  Audio::SetVolume(Data.muted ? 0.0f : 1.0f);
  player->ResetRun();
  track->ResetTrack(false);
  State = GameState::Menu;
  OrvikBridge::I->GameReady();
}

void GameManager::OnDestroy() {
  OrvikBridge::PauseChanged().Unsubscribe(pauseTicket);
  // A newer manager may have taken the pointer over by now; clearing it then would lose that one.
  if (I == this) I = nullptr;
}

// ---- Curves --------------------------------------------------------------------------------

float GameManager::SpeedAt(float d) const {
  // Rises steeply at first, then flattens towards maxSpeed. With the default tunables, d = 1700
  // gives k = 1 - 1/e, about 0.632, so the speed is 10 + 15 * 0.632, about 19.5. speedRamp must
  // not be zero.
  float k = Clamp01(1.0f - std::exp(-std::max(0.0f, d) / speedRamp));
  return baseSpeed + (maxSpeed - baseSpeed) * k;
}

// Stays 0 for the first 40 units, then nears 1: at 1440 it is about 0.63. The energy drain in
// Update follows it.
float GameManager::DifficultyAt(float d) const { return 1.0f - std::exp(-std::max(0.0f, d - 40.0f) / 1400.0f); }

float GameManager::Speed01() const {
  if (baseSpeed == maxSpeed) return 0.0f;
  return Clamp01((Speed() - baseSpeed) / (maxSpeed - baseSpeed));
}

// Derived on each call, never stored: a distance of 123.9 with a bonus of 30 gives 153.
int32_t GameManager::Score() const {
  // Both parts are finite and non-negative in play; the sum stops at the largest int32.
  double lines = std::floor(std::min(static_cast<double>(Distance), 2147483647.0));
  return SaturatingAdd(bonusScore, static_cast<int64_t>(std::max(0.0, lines)));
}

// A tutorial hint comes before the low-energy one. Data.runs grows in EndRun, so the low-energy
// hint stops once three ends are on the record.
std::string_view GameManager::HintKey() const {
  if (State != GameState::Playing) return {};
  if (TutorialRun && !Data.tutorialDone) {
    std::string_view h = track->HintAt(Distance);
    if (!h.empty()) return h;
  }
  if (LowEnergy() && Data.runs < 3) return "low_vibe";
  return {};
}

// ---- Run lifecycle -------------------------------------------------------------------------

void GameManager::StartRun() {
  // Further back than comboWindow, so the first token of a run starts its combo at 1.
  LastTokenTime = -10.0f;
  Distance = 0.0f;
  Batteries = 0;
  Revived = false;
  EnergyDepleted = false;
  bonusScore = 0;
  // Must be cleared together with Batteries, as EndRun adds the difference of the two to the
  // record.
  bankedBatteries = 0;
  Combo = 0;
  BestComboRun = 0;
  nextMilestone = 500;
  IsNewBest = false;
  Energy = maxEnergy;
  hitStop = 0.0f;
  slowMo = 1.0f;
  tutorialForgiven = false;
  // Fixed for the whole run. Data.tutorialDone can turn true on the way, yet TutorialRun stays
  // set, so a crash not yet forgiven still is.
  TutorialRun = !Data.tutorialDone;
  player->ResetRun();
  track->ResetTrack(TutorialRun);
  State = GameState::Playing;
  AudioFx::Play("start", 0.5f);
  OrvikBridge::I->GameplayStart();
}

void GameManager::EndRun(bool depleted) {
  State = GameState::Dying;
  EnergyDepleted = depleted;
  Combo = 0;
  dyingTimer = depleted ? 0.9f : 0.8f;
  OrvikBridge::I->GameplayStop();
  player->OnCrash(depleted);
  // A revived run ends twice and keeps its count, so only what is not yet banked is added: ending
  // with 12 adds 12, and ending again with 20 adds 8.
  Data.totalBatteries = SaturatingAdd(Data.totalBatteries, static_cast<int64_t>(Batteries) - bankedBatteries);
  bankedBatteries = Batteries;
  Data.runs = SaturatingAdd(Data.runs, 1);
  Data.bestCombo = std::max(Data.bestCombo, BestComboRun);
  // Equalling the best is not a new best. The flag survives a revive and is cleared by StartRun.
  if (Score() > Data.best) {
    Data.best = Score();
    IsNewBest = true;
  }
  Persist();
  if (onRunEnded) onRunEnded(*this);
}

void GameManager::Persist() {
  // saveText keeps exactly what was handed to Save, so comparing it with the stored text below
  // tells whether a merge changed the record.
  Data.WriteJson(saveText);
  OrvikBridge::I->Save(saveText);
  // Another window on the same save played meanwhile: the store kept the runs of both, and
  // this one goes on from that record (its best, its counts, the finished tutorial).
  if (const std::string* kept = Prefs::Find(OrvikBridge::PrefsKey); kept && *kept != saveText)
    if (auto merged = SaveData::FromJson(*kept)) Data = *merged;
}

void GameManager::ToggleMute() {
  Data.muted = !Data.muted;
  // The volume comes first, so the click that confirms unmuting can be heard.
  Audio::SetVolume(Data.muted ? 0.0f : 1.0f);
  if (!Data.muted) AudioFx::Play("click", 0.5f);
  Persist();
}

// ---- Per frame -----------------------------------------------------------------------------

void GameManager::Update() {
  // Runs ahead of every early return, so pause, hit stop and slow motion hold in all states.
  UpdateTimeScale();

  if (State == GameState::Dying) {
    // Unscaled, because a crash slows game time and would stretch this wait with it.
    dyingTimer -= Time::unscaledDeltaTime();
    if (dyingTimer <= 0.0f) {
      State = GameState::GameOver;
      slowMo = 1.0f;
    }
    return;
  }

  if (InputHelper::PausePressed()) {
    if (State == GameState::Paused) SetPaused(false);
    else if (State == GameState::Playing) SetPaused(true);
    // A frame with a pause press runs no further rules, whatever the state.
    return;
  }

  if (State != GameState::Playing) return;

  Distance = std::max(0.0f, player->node()->Position().z);
  float dt = Time::deltaTime();

  // Energy drain.
  float drain = drainStart + (drainEnd - drainStart) * Difficulty();
  // With the default tunables a full bar of 100 lasts about 33 seconds at the starting drain of 3,
  // and about 12 at the full 8.5.
  Energy -= drain * dt;
  if (Energy <= 0.0f) {
    Energy = 0.0f;
    AudioFx::Play("depleted", 0.7f);
    EndRun(true);
    // Without this return the tutorial and milestone steps would still run for a run already
    // ended.
    return;
  }

  // Low-energy beep: the first sounds in the first frame below the threshold.
  if (LowEnergy()) {
    lowBeepTimer -= dt;
    if (lowBeepTimer <= 0.0f) {
      AudioFx::Play("lowvibe", 0.3f);
      lowBeepTimer = 1.1f;
    }
  } else {
    // Cleared so that the next dip below the threshold beeps at once instead of waiting out the
    // old interval.
    lowBeepTimer = 0.0f;
  }

  // Combo expiry.
  if (Combo >= 1 && Time::time() - LastTokenTime > comboWindow) Combo = 0;

  // Tutorial completion.
  if (TutorialRun && !Data.tutorialDone && Distance > track->TutorialEnd) {
    // Stored right away rather than at the run's end, so quitting midway does not bring the
    // tutorial back.
    Data.tutorialDone = true;
    OnToast.Invoke(Loc::T("hint_go"));
    Persist();
  }

  // Commit milestone, at most one a frame.
  if (Distance >= static_cast<float>(nextMilestone)) {
    // Reaching 1000 announces number 2. eventText is shared by toasts and popups and overwritten
    // by the next one, so a listener that keeps the text must copy it.
    Loc::FormatTo(eventText, Loc::T("sector"), nextMilestone / 500);
    OnToast.Invoke(eventText);
    AudioFx::Play("milestone", 0.6f);
    if (fx) fx->Milestone(player->node()->Position());
    if (cameraRig) cameraRig->KickFov(6.0f);
    nextMilestone += 500;
  }
}

// ---- Run rules -----------------------------------------------------------------------------

void GameManager::CollectBattery(const Vec3& at) {
  if (State != GameState::Playing) return;
  Batteries = SaturatingAdd(Batteries, 1);
  // Needs the previous token's time, so it must come before LastTokenTime is updated.
  if (Time::time() - LastTokenTime <= comboWindow) Combo = std::min(Combo + 1, 99);
  else Combo = 1;
  LastTokenTime = Time::time();
  BestComboRun = std::max(BestComboRun, Combo);
  // The multiplier stops at 10 while the combo counts on to 99: with tokenScore 2, the third token
  // of a chain adds 6, and the tenth and later ones add 20 each.
  bonusScore = SaturatingAdd(bonusScore, static_cast<int64_t>(tokenScore) * std::min(Combo, 10));
  Energy = std::min(maxEnergy, Energy + batteryEnergy);
  AudioFx::PlayCoin(Combo);
  if (fx) fx->TokenPop(at, Combo);
}

void GameManager::NearMiss(const Vec3& at) {
  if (State != GameState::Playing) return;
  bonusScore = SaturatingAdd(bonusScore, nearMissScore);
  Energy = std::min(maxEnergy, Energy + 2.0f);
  AudioFx::Play("nearmiss", 0.5f);
  if (fx) fx->NearMiss(at);
  if (cameraRig) cameraRig->KickFov(3.0f);
  Loc::FormatTo(eventText, Loc::T("nearmiss"), nearMissScore);
  OnPopup.Invoke(eventText, at);
}

// Gives score only: unlike a near miss, it neither restores energy nor kicks the camera.
void GameManager::PerfectJump(const Vec3& at) {
  if (State != GameState::Playing) return;
  bonusScore = SaturatingAdd(bonusScore, perfectJumpScore);
  AudioFx::Play("perfect", 0.45f);
  if (fx) fx->NearMiss(at);
  Loc::FormatTo(eventText, Loc::T("perfect"), perfectJumpScore);
  OnPopup.Invoke(eventText, at);
}

void GameManager::Crash(const Vec3& at) {
  if (State != GameState::Playing) return;
  // Tested before the tutorial's forgiveness, so a hit while invulnerable does not use it up.
  if (player->Invulnerable()) return;
  if (TutorialRun && !tutorialForgiven) {
    tutorialForgiven = true;
    AudioFx::Play("bump", 0.6f);
    if (cameraRig) cameraRig->AddTrauma(0.35f);
    if (fx) fx->Hit(at, false);
    player->Stumble(1.6f);
    // The floor can also raise energy: 50 becomes 40, 20 becomes 15, and 8 becomes 15.
    Energy = std::max(15.0f, Energy - 10.0f);
    OnToast.Invoke(Loc::T("tutorial_oops"));
    return;
  }
  AudioFx::Play("hit", 0.8f);
  PlayHaptic(HapticCue::Crash);
  if (fx) fx->Hit(at, true);
  if (cameraRig) cameraRig->AddTrauma(0.85f);
  // A near freeze of 0.085 real seconds comes first, then slowMo holds until Dying ends.
  hitStop = 0.085f;
  slowMo = 0.35f;
  EndRun(false);
}

// ---- Time and pause ------------------------------------------------------------------------

void GameManager::SetPaused(bool paused) {
  // Only Playing and Paused swap here; any other state ignores the call, which keeps the bridge's
  // stop and start calls in step with real changes.
  if (paused && State == GameState::Playing) {
    State = GameState::Paused;
    OrvikBridge::I->GameplayStop();
  } else if (!paused && State == GameState::Paused) {
    State = GameState::Playing;
    OrvikBridge::I->GameplayStart();
  }
}

void GameManager::UpdateTimeScale() {
  if (hitStop > 0.0f) hitStop -= Time::unscaledDeltaTime();
  float target;
  // A pause outranks the hit stop, and the hit stop outranks slow motion.
  if (OrvikBridge::IsPaused() || State == GameState::Paused) target = 0.0f;
  else if (hitStop > 0.0f) target = 0.02f;
  else target = slowMo;
  if (!Approximately(target, Time::timeScale())) Time::SetTimeScale(target);
}

void GameManager::OnExternalPause(bool paused) {
  Audio::SetPaused(paused);
  // The end of an outside pause brings back the sound but not the run: the player resumes from the
  // pause screen.
  if (paused) SetPaused(true);
  UpdateTimeScale();
}

void GameManager::OnApplicationFocus(bool focused) {
  if (!focused) SetPaused(true);
}

// ---- Revive and interstitials --------------------------------------------------------------

void GameManager::Revive() {
  if (Revived || adBusy || State != GameState::GameOver) return;
  adBusy = true;
  OrvikBridge::I->ShowRewarded([this](bool granted) {
    // Cleared before the outcome is looked at, so a refused reward does not block later requests.
    adBusy = false;
    if (!granted || State != GameState::GameOver) return;
    Revived = true;
    EnergyDepleted = false;
    Energy = std::max(Energy, 0.6f * maxEnergy);
    float z = player->node()->Position().z;
    // Done before State returns to Playing, from which moment Crash counts hits again. Distance,
    // batteries and bonus carry on from the first part of the run.
    track->ClearAhead(z - 3.0f, 40.0f);
    player->Revive();
    slowMo = 1.0f;
    State = GameState::Playing;
    AudioFx::Play("revive", 0.6f);
    PlayHaptic(HapticCue::Revive);
    OrvikBridge::I->GameplayStart();
  });
}

void GameManager::WithInterstitial(std::function<void()> then) {
  // A request made while an ad is up is dropped, and its action never runs.
  if (adBusy) return;
  runsSinceAd += 1;
  // Every second request shows an ad: the first raises the count to 1 and goes straight on, the
  // second makes it 2, shows the ad and resets it to 0. Restarts and returns to the menu share the
  // count.
  if (runsSinceAd <= 1) {
    then();
    return;
  }
  runsSinceAd = 0;
  adBusy = true;
  OrvikBridge::I->ShowFullscreen([this, then = std::move(then)]() {
    adBusy = false;
    then();
  });
}

void GameManager::Restart() {
  WithInterstitial([this] { StartRun(); });
}

void GameManager::GoToMenu() {
  WithInterstitial([this] { ReturnToMenu(); });
}

// Does not go through EndRun, so a run left from the pause screen is not counted as ended.
void GameManager::ReturnToMenu() {
  player->ResetRun();
  track->ResetTrack(false);
  slowMo = 1.0f;
  State = GameState::Menu;
}
