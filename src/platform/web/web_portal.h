#pragma once
// The page's portal adapter, when the page has one: window.nimboHost, or a same-origin parent
// page's nimboHost. Its shape is documented in the README.
#include <memory>

class PortalHost;

// None when the page has no adapter: the game then stays offline.
std::unique_ptr<PortalHost> FindPagePortal();
