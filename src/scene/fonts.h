#pragma once
// Where the game's faces are found on this machine.
#include <string>

struct SceneFaces {
  std::string regular;  // the interface
  std::string bold;     // its titles, numbers and buttons
  std::string code;     // the city's code texts
};

// Each face is looked for in `fontDir` first, then where its Debian package installs it; one
// found nowhere falls back to DejaVu, and an empty path means none at all.
SceneFaces FindSceneFaces(const std::string& fontDir);
