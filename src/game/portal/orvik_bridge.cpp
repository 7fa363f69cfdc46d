#include "game/portal/orvik_bridge.h"

#include "engine/host.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "game/save/save_data.h"

namespace {
// How long an unanswered advertisement is waited for when no host says otherwise.
constexpr float kAdOpenWait = 8.0f, kAdShownWait = 90.0f;
}  // namespace

Event<bool>& OrvikBridge::PauseChanged() {
  static Event<bool> e;
  return e;
}

void OrvikBridge::Awake() {
  if (I && I != this) {
    // Another live bridge already answers the host: this one removes itself.
    enabled = false;
    if (Scene* s = node()->scene()) s->DestroyLater(node());
    return;
  }
  I = this;
  node()->name = "OrvikBridge";
  sdkPaused = adOpen = hidden = blurred = false;
}

void OrvikBridge::SetFlag(bool& flag, bool value) {
  bool was = IsPaused();
  flag = value;
  if (IsPaused() != was && PauseChanged().HasSubscribers()) PauseChanged().Invoke(IsPaused());
}

bool OrvikBridge::ToHost(PortalRequest request, const std::string& text) {
  PortalHost* host = Portal::Host();
  return host && host->Send(request, text);
}

// Each request stores its answer before it goes out, so a host that answers at once, inside
// the request, finds it waiting.
void OrvikBridge::Init(std::function<void(std::string)> ready) {
  onReady = std::move(ready);
  if (ToHost(PortalRequest::Init) || !offline) return;
  OnSdkReady(SystemLanguageAnswer());
}

std::string OrvikBridge::SystemLanguageAnswer() {
  std::string lower;
  for (char c : Host::SystemLanguage()) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower.rfind("ru", 0) == 0 ? "ru" : "en";
}

void OrvikBridge::GameReady() {
  Log::Write("[OrvikBridge] LoadingAPI.ready()");
  ToHost(PortalRequest::GameReady);
}

void OrvikBridge::GameplayStart() {
  ++gameplayStarts;
  ToHost(PortalRequest::GameplayStart);
}

void OrvikBridge::GameplayStop() {
  ++gameplayStops;
  ToHost(PortalRequest::GameplayStop);
}

void OrvikBridge::StartAdWait() {
  adWaited = 0.0f;
  adSeenOpen = false;
}

void OrvikBridge::ShowFullscreen(std::function<void()> done) {
  onAdDone = std::move(done);
  StartAdWait();
  if (ToHost(PortalRequest::ShowFullscreen) || !offline) return;
  Log::Write("[OrvikBridge] showFullscreenAdv (offline)");
  OnAdClosed("");
}

void OrvikBridge::ShowRewarded(std::function<void(bool)> done) {
  onRewardDone = std::move(done);
  StartAdWait();
  if (ToHost(PortalRequest::ShowRewarded) || !offline) return;
  Log::Write("[OrvikBridge] showRewardedVideo (offline) -> rewarded");
  OnRewardedClosed("1");
}

void OrvikBridge::Save(const std::string& json) {
  ToHost(PortalRequest::Save, json);
  // The local copy is kept as well: a host that answers a load with nothing gets it back.
  Prefs::SetString(PrefsKey, json);
  Prefs::Save();
}

void OrvikBridge::Load(std::function<void(std::string)> loaded) {
  onLoaded = std::move(loaded);
  if (ToHost(PortalRequest::Load) || !offline) return;
  OnDataLoaded(Prefs::GetString(PrefsKey, ""));
}

// A player is never kept behind an advertisement that the host does not answer: once it has
// waited too long to open, or stayed open too long, it counts as closed, and a rewarded one as
// not granted. Its late answer then finds nothing pending and does nothing. The wait holds
// while the page is hidden or the host has paused the game.
void OrvikBridge::Update() {
  if (!onAdDone && !onRewardDone) return;
  if (hidden || sdkPaused) return;
  adWaited += Time::unscaledDeltaTime();
  PortalHost* host = Portal::Host();
  float limit = adSeenOpen ? (host ? host->adShownWait : kAdShownWait) : (host ? host->adOpenWait : kAdOpenWait);
  if (adWaited >= limit) GiveUpOnAd();
}

void OrvikBridge::GiveUpOnAd() {
  auto ad = std::move(onAdDone);
  onAdDone = nullptr;
  auto reward = std::move(onRewardDone);
  onRewardDone = nullptr;
  adWaited = 0.0f;
  adSeenOpen = false;
  SetFlag(adOpen, false);
  if (ad) ad();
  if (reward) reward(false);
}

void OrvikBridge::OnSdkReady(const std::string& lang) {
  auto cb = std::move(onReady);
  onReady = nullptr;
  if (cb) cb(lang.empty() ? "ru" : lang);
}

void OrvikBridge::OnDataLoaded(const std::string& json) {
  if (!json.empty() && !SaveData::FromJson(json)) {
    LoadedDamaged(&json, "does not read as a record");
    return;
  }
  std::string text = json.empty() ? Prefs::GetString(PrefsKey, "") : json;
  auto cb = std::move(onLoaded);
  onLoaded = nullptr;
  if (cb) cb(text);
}

// The host's copy is damaged, but the copy kept here (the one every save writes beside the
// host's) may read: a player never loses a record to the host's storage alone. Without one the
// game starts fresh, as it would from a damaged text.
void OrvikBridge::LoadedDamaged(const std::string* text, const std::string& why) {
  auto cb = std::move(onLoaded);
  onLoaded = nullptr;
  if (!cb) return;
  std::string local = Prefs::GetString(PrefsKey, "");
  if (SaveData::FromJson(local)) {
    Log::WarnOnce("host-save", "the saved record from the host " + why + "; playing on from the copy kept here");
    cb(local);
  } else if (text) {
    cb(*text);  // the game says it starts fresh
  } else {
    Log::WarnOnce("host-save", "the saved record from the host " + why + " and there is no copy here; starting from a fresh record");
    cb("");
  }
}

void OrvikBridge::OnSdkPause(const std::string&) { SetFlag(sdkPaused, true); }
void OrvikBridge::OnSdkResume(const std::string&) { SetFlag(sdkPaused, false); }
void OrvikBridge::OnVisibility(const std::string& state) { SetFlag(hidden, state == "hidden"); }
void OrvikBridge::OnFocusChanged(const std::string& state) { SetFlag(blurred, state == "blur"); }
void OrvikBridge::OnAdOpen(const std::string&) {
  if (onAdDone || onRewardDone) {
    // Our advertisement is on screen: from now on it is given the time an advertisement plays.
    adSeenOpen = true;
    adWaited = 0.0f;
  }
  SetFlag(adOpen, true);
}

void OrvikBridge::OnAdClosed(const std::string&) {
  SetFlag(adOpen, false);
  auto cb = std::move(onAdDone);
  onAdDone = nullptr;
  if (cb) cb();
}

void OrvikBridge::OnRewardedClosed(const std::string& rewarded) {
  SetFlag(adOpen, false);
  auto cb = std::move(onRewardDone);
  onRewardDone = nullptr;
  if (cb) cb(rewarded == "1");
}

void OrvikBridge::OnApplicationPause(bool paused) { SetFlag(hidden, paused); }

bool OrvikBridge::Call(const std::string& callback, const std::string& arg) {
  if (callback == "OnSdkReady") OnSdkReady(arg);
  else if (callback == "OnDataLoaded") OnDataLoaded(arg);
  else if (callback == "OnSdkPause") OnSdkPause(arg);
  else if (callback == "OnSdkResume") OnSdkResume(arg);
  else if (callback == "OnVisibility") OnVisibility(arg);
  else if (callback == "OnFocusChanged") OnFocusChanged(arg);
  else if (callback == "OnAdOpen") OnAdOpen(arg);
  else if (callback == "OnAdClosed") OnAdClosed(arg);
  else if (callback == "OnRewardedClosed") OnRewardedClosed(arg);
  else return false;
  return true;
}

bool OrvikBridge::CallDamaged(const std::string& callback, const std::string& why) {
  if (callback == "OnDataLoaded") {
    LoadedDamaged(nullptr, why);
  } else if (callback == "OnSdkReady") {
    std::string lang = SystemLanguageAnswer();
    if (onReady) Log::WarnOnce("host-language", "the language from the host " + why + "; using the system's, \"" + lang + "\"");
    OnSdkReady(lang);
  } else {
    // No state a callback looks for ("hidden", "blur", "1") is the empty text.
    return Call(callback, "");
  }
  return true;
}

bool OrvikBridge::CallFromPage(const PageText& callback, const PageText& arg) {
  if (callback.refused) return false;
  if (arg.refused) return CallDamaged(callback.text, "was refused (" + PageTextRefusal(arg) + ")");
  return Call(callback.text, arg.text);
}
