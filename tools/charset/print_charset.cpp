// Prints every character the game can show, as one line of UTF-8, so that the browser's fonts
// can be cut down to exactly these and never fall behind the texts.
//
// The game is asked rather than its sources read: the whole scene is built (world labels,
// billboards, the sky's texts and the lettering painted into textures all ask their font for
// their characters), a bot plays it for a while in each language (the interface warms every
// text of the language it shows), and then the table of texts is added in both languages with
// numbers formatted the way the HUD formats them. Whatever any font is asked for is kept.
//
// Usage: nimbo_charset [FONT_DIR]
#include <cstdio>
#include <set>
#include <string>

#include "bridge/OrvikBridge.h"
#include "interface/Loc.h"
#include "platform/headless/headless.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "scene/NimboScene.h"

namespace {
std::set<uint32_t> gSeen;

void Note(const char* utf8, size_t length) {
  for (size_t i = 0; i < length;) {
    uint32_t cp = Font::NextCodepoint(utf8, length, i);
    if (cp >= 0x20 && cp != 0x7F && cp != 0xFFFD) gSeen.insert(cp);
  }
}
void Note(const std::string& s) { Note(s.data(), s.size()); }

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One session in one language: start-up, the menu, and a bot playing through a few runs.
void Play(const std::string& fontDir, const std::string& lang, bool mobile) {
  Log::quiet = true;
  Time::Reset();
  InputSystem::Reset();
  InputSystem::SetDevices(true, true, true);
  Prefs::SetBackend(std::make_unique<MemoryPrefs>());
  OrvikBridge::I = nullptr;
  OrvikBridge::PauseChanged().Clear();
  Host::SetLanguage(lang);
  Host::SetMobile(mobile);
  Random::Seed(7);
  {
    Scene scene;
    NimboSceneOptions opt;
    opt.fontDir = fontDir;
    opt.autoplay = true;
    NimboScene world = BuildNimboScene(scene, opt);
    HeadlessOptions h;
    h.frames = 3600;
    RunHeadless(scene, h);
  }
  Physics::Reset();
  Assets::Reset();
}
}  // namespace

int main(int argc, char** argv) {
  const std::string fontDir = argc > 1 ? argv[1] : NIMBO_FONT_DIR;
  Font::onRequest = [](const char* s, size_t n) { Note(s, n); };
  Play(fontDir, "ru", false);
  Play(fontDir, "en", true);
  Font::onRequest = nullptr;

  // The table in both languages, whatever the sessions showed, with every digit and the sign
  // that the number formatting writes.
  for (const char* lang : {"ru", "en"}) {
    Loc::SetLanguage(lang);
    Note(Loc::AllTexts());
    Note(Loc::Format(Loc::AllTexts(), -1234567890LL, 9876543210LL));
  }
  Note(Loc::Brand);

  std::string out;
  for (uint32_t cp : gSeen) AppendUtf8(out, cp);
  std::printf("%s\n", out.c_str());
  std::fprintf(stderr, "nimbo_charset: %zu characters\n", gSeen.size());
  return gSeen.empty() ? 1 : 0;
}
