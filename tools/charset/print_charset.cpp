// Prints every character the game can show, as one line of UTF-8, so that the browser's fonts
// can be cut down to exactly these and never fall behind the texts.
//
// The game is asked rather than its sources read: the whole scene is built (world labels,
// billboards, the sky's texts and the lettering painted into textures all ask their font for
// their characters), a bot plays it for a while in each language (the interface warms every
// text of the language it shows), and then the table of texts is added in both languages with
// numbers formatted the way the HUD formats them. Whatever any font is asked for is kept, face
// by face: the interface's faces need every text, the monospace of the city only its code.
//
// Usage: nimbo_charset OUTDIR [FONT_DIR]
// Writes OUTDIR/all.txt (every character) and OUTDIR/FACE.txt for each face file the game
// loaded (FACE is the file's name, e.g. Manrope-SemiBold.ttf.txt), one line of UTF-8 each.
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "engine/host.h"
#include "engine/input.h"
#include "engine/json.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/cat/coats.h"
#include "game/nimbo_scene.h"
#include "game/portal/orvik_bridge.h"
#include "game/screens/loc.h"
#include "game/screens/ui_manager.h"
#include "platform/headless/headless.h"

namespace {
std::set<uint32_t> gSeen;
std::map<std::string, std::set<uint32_t>> gByFace;  // face file name to its characters
std::map<const Font*, std::pair<std::string, std::string>> gFaces;  // font to its regular and bold file names
std::set<std::string> gUiFaces;  // the faces of the interface's font: every text may be drawn in them

std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Note(std::set<uint32_t>* face, const char* utf8, size_t length) {
  for (size_t i = 0; i < length;) {
    uint32_t cp = Font::NextCodepoint(utf8, length, i);
    if (cp < 0x20 || cp == 0x7F || cp == 0xFFFD) continue;
    gSeen.insert(cp);
    if (face) face->insert(cp);
  }
}
void NoteUi(const std::string& s) {
  Note(nullptr, s.data(), s.size());
  for (const std::string& f : gUiFaces) Note(&gByFace[f], s.data(), s.size());
}

// World labels ask for their characters only when they are drawn, which a headless run does
// not do, so every label of the scene is read here, inactive ones (the pools) included.
void NoteLabels(const Node* n) {
  for (const auto& c : n->components())
    if (const auto* t = dynamic_cast<const TextMesh*>(c.get()); t && t->font) {
      auto it = gFaces.find(t->font);
      Note(it != gFaces.end() ? &gByFace[it->second.first] : nullptr, t->text.data(), t->text.size());
    }
  for (const Node* child : n->children()) NoteLabels(child);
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
    if (Font* ui = world.ui ? world.ui->uiFont : nullptr) {
      auto it = gFaces.find(ui);
      if (it != gFaces.end()) {
        gUiFaces.insert(it->second.first);
        if (!it->second.second.empty()) gUiFaces.insert(it->second.second);
      }
    }
    HeadlessOptions h;
    h.frames = 3600;
    h.onFrame = [&scene](int64_t frame) {
      if (frame % 600 == 0) NoteLabels(scene.root());
      return true;
    };
    RunHeadless(scene, h);
  }
  Physics::Reset();
  Assets::Reset();
}
}  // namespace

bool Write(const std::string& file, const std::set<uint32_t>& cps) {
  std::string out;
  for (uint32_t cp : cps) AppendUtf8(out, cp);
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fprintf(f, "%s\n", out.c_str()) > 0;
  return std::fclose(f) == 0 && ok;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: nimbo_charset OUTDIR [FONT_DIR]\n");
    return 2;
  }
  const std::string outDir = argv[1];
  const std::string fontDir = argc > 2 ? argv[2] : NIMBO_FONT_DIR;
  Font::onLoad = [](const Font& f, const std::string& path, const std::string& bold) {
    gFaces[&f] = {FileName(path), bold.empty() ? std::string() : FileName(bold)};
  };
  Font::onRequest = [](const Font& f, bool bold, const char* s, size_t n) {
    auto it = gFaces.find(&f);
    std::set<uint32_t>* face = nullptr;
    if (it != gFaces.end()) face = &gByFace[bold && !it->second.second.empty() ? it->second.second : it->second.first];
    Note(face, s, n);
  };
  Play(fontDir, "ru", false);
  Play(fontDir, "en", true);
  Font::onRequest = nullptr;
  Font::onLoad = nullptr;

  // The table in both languages, whatever the sessions showed, with every digit and the sign
  // that the number formatting writes.
  for (const char* lang : {"ru", "en"}) {
    Loc::SetLanguage(lang);
    NoteUi(Loc::AllTexts());
    NoteUi(Loc::Format(Loc::AllTexts(), -1234567890LL, 9876543210LL));
    // The coats' names and the line of tokens to go, whichever the menu shows.
    for (int i = 0; i < kCoatCount; ++i) NoteUi(CoatName(i));
    NoteUi(CoatToGoFormat());
  }
  NoteUi(Loc::Brand);

  if (gSeen.empty() || !Write(outDir + "/all.txt", gSeen)) return 1;
  std::fprintf(stderr, "nimbo_charset: %zu characters", gSeen.size());
  for (const auto& [face, cps] : gByFace) {
    if (!Write(outDir + "/" + face + ".txt", cps)) return 1;
    std::fprintf(stderr, ", %zu in %s", cps.size(), face.c_str());
  }
  std::fprintf(stderr, "\n");
  return 0;
}
