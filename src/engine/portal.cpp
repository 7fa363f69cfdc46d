/*
 * Owns the one portal host of the process and names request kinds; Host gives null until SetHost
 * installs one.
 */
#include "engine/portal.h"

namespace {
std::unique_ptr<PortalHost>& Slot() {
  static std::unique_ptr<PortalHost> host;
  return host;
}
}  // namespace

const char* PortalRequestName(PortalRequest r) {
  switch (r) {
    case PortalRequest::Init: return "Init";
    case PortalRequest::GameReady: return "GameReady";
    case PortalRequest::GameplayStart: return "GameplayStart";
    case PortalRequest::GameplayStop: return "GameplayStop";
    case PortalRequest::ShowFullscreen: return "ShowFullscreen";
    case PortalRequest::ShowRewarded: return "ShowRewarded";
    case PortalRequest::Save: return "Save";
    case PortalRequest::Load: return "Load";
  }
  return "?";
}

PortalHost* Portal::Host() { return Slot().get(); }
// The previous host is destroyed here, so a pointer taken earlier from Host must not be used after
// this.
void Portal::SetHost(std::unique_ptr<PortalHost> host) { Slot() = std::move(host); }
