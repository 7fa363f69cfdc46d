#include "platform/web/web_portal.h"

#include <emscripten.h>

#include <string>

#include "engine/portal.h"

// The adapter is looked for once, at start-up. A sandboxed frame with an opaque origin cannot
// see its parent, which throws; that simply means no adapter there.
EM_JS(int, nimbo_portal_find, (), {
  var host = null;
  try {
    host = window["nimboHost"] || null;
  } catch (e) {
  }
  if (!host) {
    try {
      if (window.parent !== window && window.parent["nimboHost"]) host = window.parent["nimboHost"];
    } catch (e) {
    }
  }
  if (!host || typeof host !== "object") return 0;
  Module.nimboHost = host;
  // The answers come back by name, as the portal's callbacks on the bridge, their texts
  // through the heap (page-texts.js).
  var answer = function(name, arg) { return Module["nimboBridge"](String(name), arg == null ? "" : String(arg)); };
  if (typeof host["connect"] === "function") {
    try {
      host["connect"](answer);
    } catch (e) {
      console.warn("nimbo: the host adapter's connect failed: " + e);
    }
  }
  return 1;
});

EM_JS(double, nimbo_portal_number, (const char* key, double fallback), {
  var w = Module.nimboHost && Module.nimboHost["adWait"];
  var v = w ? Number(w[UTF8ToString(key)]) : NaN;
  return v > 0 ? v : fallback;
});

// 1 when the adapter took the request, 0 when it has no such method or the method threw.
EM_JS(int, nimbo_portal_send, (const char* method, const char* text, size_t size, int withText), {
  var host = Module.nimboHost;
  var name = UTF8ToString(method);
  var f = host && host[name];
  if (typeof f !== "function") return 0;
  try {
    if (withText) f.call(host, nimboTextOut(text, size));
    else f.call(host);
    return 1;
  } catch (e) {
    console.warn("nimbo: the host adapter's " + name + " failed: " + e);
    return 0;
  }
});

namespace {
class PagePortal : public PortalHost {
 public:
  bool Send(PortalRequest r, const std::string& text) override {
    return nimbo_portal_send(Method(r), text.data(), text.size(), r == PortalRequest::Save ? 1 : 0) != 0;
  }

 private:
  static const char* Method(PortalRequest r) {
    switch (r) {
      case PortalRequest::Init: return "init";
      case PortalRequest::GameReady: return "gameReady";
      case PortalRequest::GameplayStart: return "gameplayStart";
      case PortalRequest::GameplayStop: return "gameplayStop";
      case PortalRequest::ShowFullscreen: return "showFullscreen";
      case PortalRequest::ShowRewarded: return "showRewarded";
      case PortalRequest::Save: return "save";
      case PortalRequest::Load: return "load";
    }
    return "";
  }
};
}  // namespace

std::unique_ptr<PortalHost> FindPagePortal() {
  if (!nimbo_portal_find()) return nullptr;
  auto host = std::make_unique<PagePortal>();
  host->adOpenWait = static_cast<float>(nimbo_portal_number("open", host->adOpenWait));
  host->adShownWait = static_cast<float>(nimbo_portal_number("shown", host->adShownWait));
  return host;
}
