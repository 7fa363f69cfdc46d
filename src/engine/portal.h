#pragma once
// The way out to the page that hosts the game: a games portal, reached through an adapter the
// page provides. The bridge sends its requests here when a host is present; the host answers
// later, by name, through the bridge's callbacks. The desktop and headless builds have no host,
// so their bridge stays offline.
#include <memory>
#include <string>

enum class PortalRequest { Init, GameReady, GameplayStart, GameplayStop, ShowFullscreen, ShowRewarded, Save, Load };

// "Init", "GameReady", ...
const char* PortalRequestName(PortalRequest r);

class PortalHost {
 public:
  virtual ~PortalHost() = default;
  // Hands a request to the host; `text` is the save text for Save and empty otherwise. False
  // when the host does not take this kind of request, which is then answered locally.
  virtual bool Send(PortalRequest request, const std::string& text) = 0;

  // How long the game waits, in real seconds with the page shown, for an advertisement to
  // open, and then for an open one to close, before it carries on without it.
  float adOpenWait = 8.0f;
  float adShownWait = 90.0f;
};

struct Portal {
  // The page's host, or none.
  static PortalHost* Host();
  static void SetHost(std::unique_ptr<PortalHost> host);
};
