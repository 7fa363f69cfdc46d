#include "scene/districts.h"

#include <functional>
#include <memory>
#include <string>

#include "scene/painter.h"
#include "scene/paintings.h"

// The city's districts: the first is the street as it always was (its own four billboards);
// after it the run passes through five more before the city comes round again. Each has its
// own lit windows (the facades' textures under another emission), syntax colours on the
// sidewalk, neon, three billboards and a sky.
using namespace paint;

namespace {
struct DistrictStyle {
  const char* name;
  Color officeGlow, flatsGlow;  // the lit windows' emission (the painted colours times it)
  Color walls;                  // the facades' own colour under the light
  Color code, code2;            // the sidewalk's syntax colours
  Color frame;                  // the billboards' neon
  SkyStyle sky;
  // The three billboards: a poster, a terminal and a badge.
  Color adBg0, adBg1, adAccent;
  AdWords poster, terminal, badge;
};

const DistrictStyle kDistricts[] = {
    {"Downtown", {1.3f, 1.3f, 1.3f}, {1.4f, 1.3f, 1.2f}, {1, 1, 1}, {0.35f, 1.0f, 0.55f}, {1.0f, 0.6f, 0.15f}, {1.0f, 0.6f, 0.15f},
     {{0.16f, 0.09f, 0.26f}, {0.05f, 0.05f, 0.15f}, {0.01f, 0.012f, 0.04f}, {0.5f, 0.22f, 0.12f, 0.8f}, 150, 420, {1, 1, 1}},
     {}, {}, {}, {}, {}, {}},
    {"Neon Market", {1.5f, 0.55f, 1.4f}, {1.2f, 0.6f, 1.5f}, {1.0f, 0.85f, 1.1f}, {0.2f, 0.95f, 1.0f}, {1.0f, 0.3f, 0.75f},
     {1.0f, 0.25f, 0.7f},
     {{0.32f, 0.06f, 0.3f}, {0.12f, 0.03f, 0.18f}, {0.02f, 0.01f, 0.05f}, {1.0f, 0.25f, 0.6f, 0.85f}, 170, 260, {1.0f, 0.8f, 1.0f}},
     {0.2f, 0.02f, 0.22f}, {0.45f, 0.05f, 0.4f}, {0.2f, 0.95f, 1.0f},
     {"NIGHT MARKET", "404 Noodles", "not found? still hungry", "open till the build is green"},
     {"ramen.sh", "soup ready", "$ brew install ramen", "==> pouring broth..."},
     {"{ }", "Tabs & Spaces", "a bar for both", "no fights after 2 a.m."}},
    {"Server Farm", {0.5f, 1.5f, 0.75f}, {0.7f, 1.4f, 0.6f}, {0.85f, 1.05f, 0.95f}, {0.5f, 1.0f, 0.3f}, {1.0f, 0.8f, 0.2f},
     {0.3f, 1.0f, 0.45f},
     {{0.04f, 0.2f, 0.16f}, {0.02f, 0.08f, 0.09f}, {0.005f, 0.02f, 0.025f}, {0.25f, 1.0f, 0.55f, 0.7f}, 210, 520, {0.75f, 1.0f, 0.85f}},
     {0.01f, 0.08f, 0.05f}, {0.02f, 0.16f, 0.1f}, {0.4f, 1.0f, 0.5f},
     {"COLD AISLE", "Keep it cool", "fans at 100 % since 2019", "// do not unplug"},
     {"uptime.log", "don't touch it", "$ uptime", "up 9999 days, 1 user"},
     {"99.9", "Five nines", "(we rounded up)", "status: mostly green"}},
    {"Old Town", {1.6f, 1.05f, 0.45f}, {1.6f, 0.95f, 0.5f}, {1.15f, 0.95f, 0.8f}, {1.0f, 0.82f, 0.3f}, {1.0f, 0.42f, 0.25f},
     {1.0f, 0.75f, 0.25f},
     {{0.3f, 0.14f, 0.08f}, {0.1f, 0.05f, 0.07f}, {0.02f, 0.012f, 0.02f}, {1.0f, 0.55f, 0.2f, 0.9f}, 240, 160, {1.0f, 0.92f, 0.75f}},
     {0.2f, 0.09f, 0.04f}, {0.38f, 0.18f, 0.06f}, {1.0f, 0.75f, 0.3f},
     {"EST. 1998", "Legacy Tours", "see the goto that still runs", "tickets: cash or COBOL"},
     {"readme.txt", "it is later", "// TODO: fix later", "// later: 2003"},
     {"$", "COBOL & Co", "still paying the bills", "since before you were born"}},
    {"Harbour", {0.6f, 1.05f, 1.7f}, {0.75f, 1.1f, 1.6f}, {0.85f, 0.95f, 1.2f}, {0.45f, 0.75f, 1.0f}, {0.9f, 0.95f, 1.0f},
     {0.35f, 0.8f, 1.0f},
     {{0.06f, 0.12f, 0.28f}, {0.02f, 0.05f, 0.14f}, {0.005f, 0.01f, 0.04f}, {0.35f, 0.7f, 1.0f, 0.75f}, 190, 700, {0.85f, 0.92f, 1.0f}},
     {0.02f, 0.06f, 0.16f}, {0.04f, 0.14f, 0.3f}, {0.45f, 0.85f, 1.0f},
     {"THE DOCKS", "Pull requests", "welcome at every pier", "// review in 3 to 5 business years"},
     {"deploy.yml", "all aboard", "$ kubectl apply -f ship", "pods: 42/42 running"},
     {">_", "Container Port", "ships daily", "it worked in the box"}},
    {"Release Row", {1.6f, 0.5f, 0.45f}, {1.5f, 0.55f, 0.8f}, {1.1f, 0.85f, 0.9f}, {1.0f, 0.3f, 0.3f}, {0.75f, 0.45f, 1.0f},
     {1.0f, 0.22f, 0.2f},
     {{0.34f, 0.06f, 0.08f}, {0.12f, 0.02f, 0.08f}, {0.02f, 0.005f, 0.03f}, {1.0f, 0.3f, 0.2f, 1.0f}, 150, 320, {1.0f, 0.85f, 0.85f}},
     {0.22f, 0.02f, 0.05f}, {0.42f, 0.04f, 0.08f}, {1.0f, 0.35f, 0.3f},
     {"T-MINUS 5 HOURS", "Code Freeze", "everything is fine", "// the Deploy button is near"},
     {"release.sh", "no rollbacks", "$ git tag v1.0", "$ git push --tags"},
     {"!", "Hotfix Bar", "open all night", "shots of espresso, no tests"}},
};

}  // namespace

void BuildDistricts(SceneAssets& a, const std::shared_ptr<Lettering>& L, Texture* offices, Texture* flats) {
  Texture* towers = PaintSkylineTowers();
  const int n = static_cast<int>(sizeof kDistricts / sizeof kDistricts[0]);
  a.districts.resize(static_cast<size_t>(n));
  // The later skies copy the towers as they are before the first district's sky goes into
  // their own texture: a private copy of them waits for those jobs.
  auto bare = std::make_shared<Texture>(*towers);
  for (int i = 0; i < n; ++i) {
    const DistrictStyle& st = kDistricts[i];
    DistrictLook& look = a.districts[static_cast<size_t>(i)];
    const std::string tag = std::string(" ") + st.name;
    if (i == 0) {
      a.backdrop->mainTexture = PaintSky(towers, towers, st.sky, 52);
      look.backdrop = a.backdrop;
      look.building = a.building;
      look.facadeB = a.facadeB;
      look.code = a.window;
      look.code2 = a.window2;
      look.frame = a.billboardFrame;
      look.ads = a.ads;
      continue;
    }
    // Its pixels come with its painting: the start-up need not clear a megabyte a sky for
    // pictures nobody sees before the first frame.
    Texture* sky = Assets::NewTexture("Skyline" + tag, 0, 0);
    const uint32_t seed = 52u + static_cast<uint32_t>(i);
    a.paintLater.push_back([bare, sky, &st, seed] {
      sky->width = bare->width;
      sky->height = bare->height;
      sky->pixels.resize(bare->pixels.size());
      PaintSky(bare.get(), sky, st.sky, seed);
    });
    look.backdrop = NewMat(("Backdrop" + tag).c_str(), Color::White(), sky);
    look.backdrop->unlit = true;
    look.backdrop->fog = false;
    look.building = NewMat(("FacadeA" + tag).c_str(), st.walls, offices, st.officeGlow);
    look.facadeB = NewMat(("FacadeB" + tag).c_str(), st.walls, flats, st.flatsGlow);
    look.code = NewMat(("CodeA" + tag).c_str(), st.code, nullptr, Shade(st.code, 1.25f));
    look.code2 = NewMat(("CodeB" + tag).c_str(), st.code2, nullptr, Shade(st.code2, 1.2f));
    look.frame = NewMat(("BillboardFrame" + tag).c_str(), st.frame, nullptr, Shade(st.frame, 1.7f));
    // Each poster's material now, with its texture from the job that paints it.
    const Color bg0 = st.adBg0, bg1 = st.adBg1, accent = st.adAccent;
    const std::function<Texture*()> posters[] = {
        [L, tag, bg0, bg1, accent, &st] { return PaintAdPoster(*L, ("AdPoster" + tag).c_str(), bg0, bg1, accent, st.poster); },
        [L, tag, bg0, accent, &st] {
          return PaintAdTerminal(*L, ("AdTerminal" + tag).c_str(), Shade(bg0, 0.5f), accent, st.terminal);
        },
        [L, tag, bg0, bg1, accent, &st] { return PaintAdBadge(*L, ("AdBadge" + tag).c_str(), bg1, bg0, accent, st.badge); }};
    const char* const kinds[] = {"AdPoster", "AdTerminal", "AdBadge"};
    for (int k = 0; k < 3; ++k) {
      Material* m = NewMat((kinds[k] + tag).c_str(), Color::White(), nullptr, {0.3f, 0.3f, 0.3f});
      m->unlit = true;
      look.ads.push_back(m);
      a.paintLater.push_back([m, paint = posters[k]] { m->mainTexture = paint(); });
    }
  }
}
