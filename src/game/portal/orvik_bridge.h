#pragma once
// The one class that talks to the games portal. When the page hosts the game through a portal
// adapter (platform/portal.h), requests go to it and the answers come back later through the
// host callbacks below. Without one the bridge is offline: every request is answered at once and
// locally (advertisements complete, a rewarded one is always granted, storage is the
// preferences store). Both keep one contract: each request is answered at most once, a late or
// repeated callback does nothing, and a new request replaces an unanswered one.
#include <functional>
#include <string>

#include "engine/event.h"
#include "engine/page_text.h"
#include "engine/portal.h"
#include "engine/scene.h"

class OrvikBridge : public Component {
 public:
  static inline OrvikBridge* I = nullptr;
  static Event<bool>& PauseChanged();
  static inline bool sdkPaused = false;
  static inline bool adOpen = false;
  static inline bool hidden = false;
  static inline bool blurred = false;
  static constexpr const char* PrefsKey = "orvane_save";
  static bool IsPaused() { return sdkPaused || adOpen || hidden || blurred; }

  // Requests.
  void Init(std::function<void(std::string)> ready);
  void GameReady();
  void GameplayStart();
  void GameplayStop();
  void ShowFullscreen(std::function<void()> done);
  void ShowRewarded(std::function<void(bool)> done);
  void Save(const std::string& json);
  void Load(std::function<void(std::string)> loaded);

  // Host callbacks, addressed by name to the "OrvikBridge" object.
  void OnSdkReady(const std::string& lang);
  void OnDataLoaded(const std::string& json);
  void OnSdkPause(const std::string& = "");
  void OnSdkResume(const std::string& = "");
  void OnVisibility(const std::string& state);
  void OnFocusChanged(const std::string& state);
  void OnAdOpen(const std::string& = "");
  void OnAdClosed(const std::string& = "");
  void OnRewardedClosed(const std::string& rewarded);
  // Dispatches a host callback by its name; false when no callback has that name.
  bool Call(const std::string& callback, const std::string& arg);
  // A host callback whose text came damaged (`why` says how): a save text gives way to the copy
  // kept here, a language to the system's, and any other callback sees none of the states it
  // looks for. Said once. False when no callback has that name.
  bool CallDamaged(const std::string& callback, const std::string& why);
  // The page's way in: the name and the text as the page handed them over. A refused text is
  // a damaged one; a refused name is no callback.
  bool CallFromPage(const PageText& callback, const PageText& arg);

  // The operating system paused or resumed the application.
  void OnApplicationPause(bool paused) override;
  void Awake() override;
  // Counts down an advertisement that has not been answered.
  void Update() override;

  // Tests: counts of the gameplay markers.
  int gameplayStarts = 0, gameplayStops = 0;
  // Off for a host that answers later: requests then wait for the host callbacks. A page's
  // portal host makes the bridge online whatever this says.
  bool offline = true;

 private:
  static void SetFlag(bool& flag, bool value);
  // "ru" when the system language is Russian, else "en".
  static std::string SystemLanguageAnswer();
  // A save text from the host that does not read, or none at all when it was refused.
  void LoadedDamaged(const std::string* text, const std::string& why);
  // True when the page's host took the request; its answer then comes later.
  static bool ToHost(PortalRequest request, const std::string& text = {});
  void StartAdWait();
  void GiveUpOnAd();
  std::function<void(std::string)> onReady;
  std::function<void(std::string)> onLoaded;
  std::function<void()> onAdDone;
  std::function<void(bool)> onRewardDone;
  // An advertisement still unanswered: real seconds waited, and whether it has opened.
  float adWaited = 0.0f;
  bool adSeenOpen = false;
};
