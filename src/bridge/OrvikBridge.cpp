/*
 * Keeps the completion function of each request to the host and runs it when the answer arrives.
 * Init, Load and the two ad calls store theirs in a member; the matching On... method moves it out
 * and calls it. With offline set, the request calls that same On... method itself, so both modes
 * end on one path. Call turns a callback name from the host into the method, and pause-related
 * callbacks go through SetFlag.
 */
#include "bridge/OrvikBridge.h"

#include "platform/host.h"
#include "platform/prefs.h"

// A function-local static is built on first use, so handlers can subscribe before any bridge has
// woken.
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
  // Written directly rather than through SetFlag, so waking raises no PauseChanged.
  sdkPaused = adOpen = hidden = blurred = false;
}

void OrvikBridge::SetFlag(bool& flag, bool value) {
  // Compares the combined state before and after the write, so repeating a flag's present value
  // notifies nobody.
  bool was = IsPaused();
  flag = value;
  if (IsPaused() != was && PauseChanged().HasSubscribers()) PauseChanged().Invoke(IsPaused());
}

void OrvikBridge::Init(std::function<void(std::string)> ready) {
  onReady = std::move(ready);
  if (!offline) return;
  std::string sys = Host::SystemLanguage();
  std::string lower;
  for (char c : sys) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  // rfind from position 0 can only match at the start, making this a prefix test: "RU-ru" is
  // lowered to "ru-ru" and gives "ru", while "en-US" gives "en".
  OnSdkReady(lower.rfind("ru", 0) == 0 ? "ru" : "en");
}

void OrvikBridge::GameReady() { Log::Write("[OrvikBridge] LoadingAPI.ready()"); }

void OrvikBridge::GameplayStart() { ++gameplayStarts; }

void OrvikBridge::GameplayStop() { ++gameplayStops; }

void OrvikBridge::ShowFullscreen(std::function<void()> done) {
  onAdDone = std::move(done);
  if (!offline) return;
  Log::Write("[OrvikBridge] showFullscreenAdv (offline)");
  OnAdClosed("");
}

void OrvikBridge::ShowRewarded(std::function<void(bool)> done) {
  onRewardDone = std::move(done);
  if (!offline) return;
  Log::Write("[OrvikBridge] showRewardedVideo (offline) -> rewarded");
  OnRewardedClosed("1");
}

void OrvikBridge::Save(const std::string& json) {
  Prefs::SetString(PrefsKey, json);
  Prefs::Save();
}

void OrvikBridge::Load(std::function<void(std::string)> loaded) {
  onLoaded = std::move(loaded);
  if (!offline) return;
  OnDataLoaded(Prefs::GetString(PrefsKey, ""));
}

void OrvikBridge::OnSdkReady(const std::string& lang) {
  // Taken out and cleared before the call, so a repeated answer finds nothing to run and a
  // callback may store a new request without losing it.
  auto cb = std::move(onReady);
  onReady = nullptr;
  if (cb) cb(lang.empty() ? "ru" : lang);
}

void OrvikBridge::OnDataLoaded(const std::string& json) {
  // An empty answer falls back to the local copy that Save writes under the same key.
  std::string text = json.empty() ? Prefs::GetString(PrefsKey, "") : json;
  auto cb = std::move(onLoaded);
  onLoaded = nullptr;
  if (cb) cb(text);
}

void OrvikBridge::OnSdkPause(const std::string&) { SetFlag(sdkPaused, true); }
void OrvikBridge::OnSdkResume(const std::string&) { SetFlag(sdkPaused, false); }
void OrvikBridge::OnVisibility(const std::string& state) { SetFlag(hidden, state == "hidden"); }
void OrvikBridge::OnFocusChanged(const std::string& state) { SetFlag(blurred, state == "blur"); }
void OrvikBridge::OnAdOpen(const std::string&) { SetFlag(adOpen, true); }

void OrvikBridge::OnAdClosed(const std::string&) {
  // The flag drops first, so any PauseChanged handlers run before the completion function.
  SetFlag(adOpen, false);
  auto cb = std::move(onAdDone);
  onAdDone = nullptr;
  if (cb) cb();
}

void OrvikBridge::OnRewardedClosed(const std::string& rewarded) {
  SetFlag(adOpen, false);
  auto cb = std::move(onRewardDone);
  onRewardDone = nullptr;
  // Only the exact text "1" grants the reward; an empty or different text reports false.
  if (cb) cb(rewarded == "1");
}

// Shares its flag with OnVisibility, so the later of the two calls decides.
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
