// The TrueType font and its on-demand glyph atlas.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/font_check.h"
#include "engine/host.h"
#include "engine/random.h"
#include "engine/render.h"
#include "temp_dir.h"

namespace {
std::string Dir() { return NIMBO_FONT_DIR; }

std::unique_ptr<Font> LoadUi() { return Font::Load(Dir() + "/DejaVuSans.ttf", "ui", Dir() + "/DejaVuSans-Bold.ttf"); }

// Coverage of the atlas at a texture coordinate.
int AlphaAt(const Texture& t, Vec2 uv) {
  int x = std::min(t.width - 1, static_cast<int>(uv.x * t.width));
  int y = std::min(t.height - 1, static_cast<int>(uv.y * t.height));
  return t.pixels[(static_cast<size_t>(y) * t.width + x) * 4 + 3];
}

// Peak coverage inside a glyph's quad.
int PeakAlpha(const Texture& t, const Font::Glyph& g) {
  int best = 0;
  for (int yi = 0; yi < static_cast<int>(g.size.y); ++yi)
    for (int xi = 0; xi < static_cast<int>(g.size.x); ++xi) {
      Vec2 uv(g.uvMin.x + (xi + 0.5f) / t.width, g.uvMin.y + (yi + 0.5f) / t.height);
      best = std::max(best, AlphaAt(t, uv));
    }
  return best;
}
}  // namespace

TEST(Utf8, DecodesCyrillicSignsAndRejectsBrokenBytes) {
  struct Case {
    std::string text;
    std::vector<uint32_t> cps;
  } cases[] = {
      {"A", {'A'}},
      {"Ёй", {0x401, 0x439}},
      {"×—", {0xD7, 0x2014}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\x80", {0xFFFD}},               // a stray continuation byte
      {"\xC3", {0xFFFD}},               // cut short
      {"\xC0\xAF", {0xFFFD}},           // overlong '/'
      {"\xED\xA0\x80", {0xFFFD}},       // a surrogate
      {"a\xE2\x80z", {'a', 0xFFFD, 'z'}},
  };
  for (auto& c : cases) {
    std::vector<uint32_t> got;
    for (size_t i = 0; i < c.text.size();) got.push_back(Font::NextCodepoint(c.text, i));
    EXPECT_EQ(got, c.cps) << c.text;
  }
}

TEST(Font, MissingFileGivesNull) { EXPECT_EQ(Font::Load(Dir() + "/no-such-font.ttf", "x"), nullptr); }

TEST(Font, GlyphsAreAddedOnDemandAndAnnounced) {
  auto f = LoadUi();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->HasBold());
  int announced = 0;
  uint32_t ticket = Font::TextureRebuilt().Subscribe([&](Font* which) {
    if (which == f.get()) ++announced;
  });
  Font::Glyph g;
  EXPECT_FALSE(f->GetGlyph('N', 32, false, g));
  f->RequestCharacters("НИМБО Nimbo ×—", 32);
  EXPECT_EQ(announced, 1);
  EXPECT_TRUE(f->GetGlyph('N', 32, false, g));
  EXPECT_TRUE(f->GetGlyph(0x41D, 32, false, g));  // Н
  EXPECT_TRUE(f->GetGlyph(0xD7, 32, false, g));
  EXPECT_TRUE(f->GetGlyph(0x2014, 32, false, g));
  EXPECT_FALSE(f->GetGlyph('N', 33, false, g)) << "each pixel size is its own glyph";
  EXPECT_TRUE(f->GetGlyph('7', 32, false, g)) << "the digits come with a new size, for numbers that change";
  EXPECT_FALSE(f->GetGlyph('N', 32, true, g)) << "bold is its own glyph";
  // Asking again for what is there changes nothing.
  f->RequestCharacters("Nimbo", 32);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(f->rebuilds(), 1);
  Font::TextureRebuilt().Unsubscribe(ticket);
}

TEST(Font, AtlasIsWhiteWithCoverageInAlpha) {
  auto f = LoadUi();
  f->RequestCharacters("W", 40);
  Font::Glyph g;
  ASSERT_TRUE(f->GetGlyph('W', 40, false, g));
  const Texture& t = *f->texture();
  EXPECT_TRUE(t.readable);
  EXPECT_EQ(PeakAlpha(t, g), 255);
  for (size_t i = 0; i < t.pixels.size(); i += 4) {
    ASSERT_EQ(t.pixels[i], 255);
    ASSERT_EQ(t.pixels[i + 1], 255);
    ASSERT_EQ(t.pixels[i + 2], 255);
  }
  EXPECT_EQ(f->material->mainTexture, &t);
}

TEST(Font, MetricsScaleWithThePixelSize) {
  auto f = LoadUi();
  EXPECT_NEAR(f->Ascent(64) / f->Ascent(32), 2.0f, 1e-4f);
  EXPECT_LT(f->Descent(32), 0.0f);
  EXPECT_GE(f->LineHeight(32), f->Ascent(32) - f->Descent(32) - 1e-3f);
  f->RequestCharacters("HH", 32);
  f->RequestCharacters("HH", 64);
  Font::Glyph a, b;
  ASSERT_TRUE(f->GetGlyph('H', 32, false, a));
  ASSERT_TRUE(f->GetGlyph('H', 64, false, b));
  EXPECT_NEAR(b.advance / a.advance, 2.0f, 0.01f);
  // A capital H stands on the baseline, about 0.73 em tall in DejaVu.
  EXPECT_NEAR(a.offset.y, 0.0f, 1.0f);
  EXPECT_NEAR(a.size.y, 0.73f * 32, 2.0f);
}

TEST(Font, AccentedCapitalsKeepTheirMarksAboveTheAscent) {
  auto f = LoadUi();
  f->RequestCharacters("ЁЕй", 48);
  Font::Glyph yo, ye;
  ASSERT_TRUE(f->GetGlyph(0x401, 48, false, yo));
  ASSERT_TRUE(f->GetGlyph(0x415, 48, false, ye));
  float top = yo.offset.y + yo.size.y;
  EXPECT_GT(top, ye.offset.y + ye.size.y + 5) << "the diaeresis sits above the plain capital";
  // The whole box is in the atlas: its top row carries ink.
  const Texture& t = *f->texture();
  int topInk = 0;
  for (int xi = 0; xi < static_cast<int>(yo.size.x); ++xi)
    topInk = std::max(topInk, AlphaAt(t, {yo.uvMin.x + (xi + 0.5f) / t.width, yo.uvMax.y - 0.5f / t.height}));
  EXPECT_GT(topInk, 0);
}

TEST(Font, BoldIsHeavierThanRegular) {
  auto f = LoadUi();
  f->RequestCharacters("m", 40, false);
  f->RequestCharacters("m", 40, true);
  Font::Glyph r, b;
  ASSERT_TRUE(f->GetGlyph('m', 40, false, r));
  ASSERT_TRUE(f->GetGlyph('m', 40, true, b));
  EXPECT_GT(b.advance, r.advance);
}

TEST(Font, AtlasGrowsAndKeepsEveryGlyph) {
  auto f = LoadUi();
  std::string all;
  for (uint32_t cp = 0x410; cp <= 0x44F; ++cp) {  // А..я
    all += static_cast<char>(0xC0 | (cp >> 6));
    all += static_cast<char>(0x80 | (cp & 0x3F));
  }
  for (char c = '!'; c <= '~'; ++c) all += c;
  int start = f->texture()->width;
  for (int px : {48, 64, 96, 128}) {
    f->RequestCharacters(all, px, px == 96);
    if (px == 64) f->RequestHalos(all.data(), all.size(), px, false);
  }
  EXPECT_GT(f->texture()->width, start);
  EXPECT_EQ(f->texture()->width, f->texture()->height);
  // Every glyph is still there after the repacks, with ink where it should be.
  for (int px : {48, 64, 96, 128}) {
    for (size_t i = 0; i < all.size();) {
      uint32_t cp = Font::NextCodepoint(all, i);
      Font::Glyph g;
      ASSERT_TRUE(f->GetGlyph(cp, px, px == 96, g)) << cp << " at " << px;
      ASSERT_GT(PeakAlpha(*f->texture(), g), 200) << cp << " at " << px;
    }
  }
  // And each one, glyph or halo, moved whole: its pixels are those it has drawn alone in an
  // atlas that never grew.
  auto block = [](const Texture& t, const Font::Glyph& g) {
    const int x0 = static_cast<int>(std::lround(g.uvMin.x * t.width)), x1 = static_cast<int>(std::lround(g.uvMax.x * t.width));
    const int y0 = static_cast<int>(std::lround(g.uvMin.y * t.height)), y1 = static_cast<int>(std::lround(g.uvMax.y * t.height));
    std::vector<uint8_t> out;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) out.push_back(t.pixels[(static_cast<size_t>(y) * t.width + x) * 4 + 3]);
    return out;
  };
  struct Pick {
    const char* text;
    int px;
    bool bold, halo;
  } picks[] = {{"A", 48, false, false}, {"\xD0\x96", 64, false, false}, {"g", 64, false, true}, {"\xD1\x8F", 64, false, true},
               {"W", 96, true, false}, {"@", 48, false, false}};
  for (const Pick& p : picks) {
    size_t i = 0;
    const uint32_t cp = Font::NextCodepoint(p.text, std::strlen(p.text), i);
    auto alone = Font::Copy(*f, "alone");
    Font::Glyph grown, fresh;
    if (p.halo) {
      alone->RequestHalos(p.text, std::strlen(p.text), p.px, p.bold);
      ASSERT_TRUE(f->GetHalo(cp, p.px, p.bold, grown) && alone->GetHalo(cp, p.px, p.bold, fresh));
    } else {
      alone->RequestCharacters(p.text, p.px, p.bold);
      ASSERT_TRUE(f->GetGlyph(cp, p.px, p.bold, grown) && alone->GetGlyph(cp, p.px, p.bold, fresh));
    }
    EXPECT_EQ(alone->texture()->width, start) << "the glyph alone grew its atlas";
    EXPECT_EQ(block(*f->texture(), grown), block(*alone->texture(), fresh)) << p.text << " at " << p.px << (p.halo ? ", its halo" : "");
  }
}

TEST(Font, SharedFontsLoadOnce) {
  Font* a = Font::LoadShared(Dir() + "/DejaVuSans.ttf", "ui", Dir() + "/DejaVuSans-Bold.ttf");
  Font* b = Font::LoadShared(Dir() + "/DejaVuSans.ttf", "ui", Dir() + "/DejaVuSans-Bold.ttf");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
}

// A font over a face another font already read draws exactly what that face's file loaded
// afresh draws, from an atlas of its own; a face the other font lacks gives null.
TEST(Font, WithFaceDrawsAsTheFileItself) {
  auto ui = LoadUi();
  auto plain = Font::Load(Dir() + "/DejaVuSans.ttf", "ui");
  ASSERT_NE(ui, nullptr);
  ASSERT_NE(plain, nullptr);
  struct Case {
    bool bold;
    std::string file;
  } cases[] = {{false, "/DejaVuSans.ttf"}, {true, "/DejaVuSans-Bold.ttf"}};
  for (const Case& c : cases) {
    auto fresh = Font::Load(Dir() + c.file, "fresh");
    auto shared = Font::WithFace(*ui, c.bold, "shared");
    ASSERT_NE(shared, nullptr) << c.file;
    EXPECT_NE(shared->texture(), ui->texture());
    EXPECT_FALSE(shared->HasBold());
    const std::string text = "Quorvo НИМБО ×— 09:00 AV";
    fresh->RequestCharacters(text, 42, false);
    shared->RequestCharacters(text, 42, false);
    EXPECT_EQ(shared->texture()->pixels, fresh->texture()->pixels) << c.file;
    EXPECT_EQ(shared->Kerning('A', 'V', 42, false), fresh->Kerning('A', 'V', 42, false)) << c.file;
    EXPECT_EQ(shared->LineHeight(42), fresh->LineHeight(42)) << c.file;
  }
  EXPECT_EQ(Font::WithFace(*plain, true, "none"), nullptr);
}

namespace {
std::vector<unsigned char> ReadAll(const std::string& path) {
  std::vector<unsigned char> d;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
    std::fclose(f);
  }
  return d;
}

void WriteAll(const std::string& path, const std::vector<unsigned char>& d) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!d.empty()) std::fwrite(d.data(), 1, d.size(), f);
  std::fclose(f);
}

// Whatever loads must also draw: every kind of text the game shows, in both faces.
void Use(Font& f) {
  for (int px : {9, 32}) {
    f.RequestCharacters("НИМБО Nimbo ×— 0123456789 Ёй?!", px, false);
    f.RequestCharacters("НИМБО Nimbo ×— 0123456789 Ёй?!", px, true);
    Font::Glyph g;
    f.GetGlyph('N', px, false, g);
    (void)f.Kerning('A', 'V', px, false);
    (void)f.Kerning(0x41D, 0x418, px, true);
    (void)f.LineHeight(px);
  }
}
}  // namespace

// A damaged font never crashes: cut short at any length, filled with noise, or with bytes
// flipped all over, it either loads and draws or is refused.
TEST(Font, DamagedFilesAreSurvived) {
  const auto good = ReadAll(Dir() + "/DejaVuSans.ttf");
  ASSERT_GT(good.size(), 700000u);
  TempDir folder("font");
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder / "bad.ttf";
  Random::Seed(99);
  std::vector<std::vector<unsigned char>> files;
  for (size_t n : {size_t{0}, size_t{1}, size_t{4}, size_t{11}, size_t{12}, size_t{64}, size_t{300}, size_t{1000}, size_t{4096},
                   size_t{20000}, size_t{100000}, size_t{250000}, size_t{400000}, size_t{600000}, good.size() - 100, good.size() - 1})
    files.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
  // Noise, and noise behind a real header and table directory.
  std::vector<unsigned char> noise(50000);
  for (auto& b : noise) b = static_cast<unsigned char>(Random::Range(0, 256));
  files.push_back(noise);
  std::vector<unsigned char> headed(good.begin(), good.begin() + 400);
  headed.insert(headed.end(), noise.begin(), noise.end());
  files.push_back(headed);
  // Flipped bytes: a few at a time over the whole file, and many inside the first tables.
  for (int k = 0; k < 120; ++k) {
    auto d = good;
    int flips = k < 60 ? 1 + k % 4 : 40;
    size_t span = k < 60 ? d.size() : 4096;
    for (int i = 0; i < flips; ++i) d[static_cast<size_t>(Random::Range(0, static_cast<int>(span)))] = static_cast<unsigned char>(Random::Range(0, 256));
    files.push_back(std::move(d));
  }
  int loaded = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE("file " + std::to_string(i) + ", " + std::to_string(files[i].size()) + " bytes");
    WriteAll(path, files[i]);
    auto f = Font::Load(path, "bad", path);
    if (f) {
      ++loaded;
      Use(*f);
    }
  }
  // The whole file loads, and so do most files with a flipped byte somewhere.
  EXPECT_EQ(Font::Load(Dir() + "/DejaVuSans.ttf", "good") != nullptr, true);
  EXPECT_GT(loaded, 20);
  EXPECT_LT(loaded, static_cast<int>(files.size()));
}

// The other face stands in for a damaged one, so the words are still there.
TEST(Font, DamagedRegularFaceGivesWayToBold) {
  TempDir folder("font");
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder / "DejaVuSans.ttf";
  auto good = ReadAll(Dir() + "/DejaVuSans.ttf");
  good.resize(100000);
  WriteAll(path, good);
  EXPECT_EQ(Font::Load(path, "cut"), nullptr);
  auto f = Font::Load(path, "cut", Dir() + "/DejaVuSans-Bold.ttf");
  ASSERT_NE(f, nullptr);
  f->RequestCharacters("Nimbo", 32);
  Font::Glyph g;
  EXPECT_TRUE(f->GetGlyph('N', 32, false, g));
  EXPECT_GT(g.size.x, 0);
  EXPECT_FALSE(f->HasBold());
}

TEST(Font, HalosSpreadTheGlyphOutwards) {
  auto f = LoadUi();
  ASSERT_NE(f, nullptr);
  const Texture& t = *f->texture();
  // Small sizes keep their halos pixel for pixel.
  {
    const int px = 16;
    ASSERT_EQ(Font::HaloScale(px), 1);
    f->RequestCharacters("I", px, true);
    f->RequestHalos("I", 1, px, true);
    Font::Glyph g, h;
    ASSERT_TRUE(f->GetGlyph('I', px, true, g));
    ASSERT_TRUE(f->GetHalo('I', px, true, h));
    const int pad = Font::HaloPad(px);
    EXPECT_EQ(h.size.x, g.size.x + 2 * pad);
    EXPECT_EQ(h.size.y, g.size.y + 2 * pad);
    EXPECT_EQ(h.offset.x, g.offset.x - pad);
    EXPECT_EQ(h.offset.y, g.offset.y - pad);
    // Along the middle row of the capital I (a plain bar): opaque over the bar and just beside
    // it, clear at the box's edge.
    auto at = [&](float x) {
      Vec2 uv(h.uvMin.x + (x + 0.5f) / t.width, h.uvMin.y + (h.size.y * 0.5f) / t.height);
      return AlphaAt(t, uv);
    };
    EXPECT_EQ(at(static_cast<float>(pad)), 255);
    EXPECT_GE(at(static_cast<float>(pad) - 1), 250);
    EXPECT_GE(at(static_cast<float>(pad) + g.size.x - 1), 250);
    EXPECT_GT(at(static_cast<float>(pad) + g.size.x), 128);
    EXPECT_EQ(at(0), 0);
    EXPECT_EQ(at(h.size.x - 1), 0);
  }
  // Larger ones are kept smaller and drawn stretched, still around the whole glyph.
  for (int px : {48, 120}) {  // kept at a half and a third
    const int k = Font::HaloScale(px);
    ASSERT_GT(k, 1) << px;
    f->RequestCharacters("I", px, true);
    f->RequestHalos("I", 1, px, true);
    Font::Glyph g, h;
    ASSERT_TRUE(f->GetGlyph('I', px, true, g));
    ASSERT_TRUE(f->GetHalo('I', px, true, h));
    float solid, outer;
    Font::HaloRadii(px, solid, outer);
    EXPECT_LE(h.offset.x, g.offset.x - solid) << px;
    EXPECT_LE(h.offset.y, g.offset.y - solid) << px;
    EXPECT_GE(h.offset.x + h.size.x, g.offset.x + g.size.x + solid) << px;
    EXPECT_GE(h.offset.y + h.size.y, g.offset.y + g.size.y + solid) << px;
    EXPECT_NEAR((h.uvMax.x - h.uvMin.x) * t.width, h.size.x / k, 0.01f) << px;
    // Opaque at the bar's middle.
    Vec2 mid((h.uvMin.x + h.uvMax.x) * 0.5f, (h.uvMin.y + h.uvMax.y) * 0.5f);
    EXPECT_EQ(AlphaAt(t, mid), 255) << px;
  }
}

namespace {
uint32_t Be(const std::vector<unsigned char>& d, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | d[at + static_cast<size_t>(i)];
  return v;
}

// Where a table starts, from the directory.
size_t TableAt(const std::vector<unsigned char>& d, const char* tag) {
  for (uint32_t i = 0, n = Be(d, 4, 2); i < n; ++i) {
    size_t rec = 12 + 16 * static_cast<size_t>(i);
    if (std::memcmp(&d[rec], tag, 4) == 0) return Be(d, rec + 8, 4);
  }
  return 0;
}
}  // namespace

// Two faults the checker must see that no length check would: a composite glyph made of
// itself (the font code would recurse until the stack runs out), and wrong search hints in the
// character map (mended, so the font still maps its characters).
TEST(Font, SelfMadeCompositeIsRefusedAndWrongCmapHintsAreMended) {
  const auto good = ReadAll(Dir() + "/DejaVuSans.ttf");
  const size_t glyf = TableAt(good, "glyf"), loca = TableAt(good, "loca"), head = TableAt(good, "head"), maxp = TableAt(good, "maxp");
  ASSERT_TRUE(glyf && loca && head && maxp);
  const bool longLoca = Be(good, head + 50, 2) == 1;
  auto offset = [&](uint32_t g) { return longLoca ? Be(good, loca + 4 * g, 4) : 2 * Be(good, loca + 2 * g, 2); };
  uint32_t composite = 0;
  for (uint32_t g = 0; g < Be(good, maxp + 4, 2) && !composite; ++g)
    if (offset(g + 1) > offset(g) && static_cast<int16_t>(Be(good, glyf + offset(g), 2)) < 0) composite = g;
  ASSERT_NE(composite, 0u);
  auto looped = good;
  size_t component = glyf + offset(composite) + 10;
  looped[component + 2] = static_cast<unsigned char>(composite >> 8);
  looped[component + 3] = static_cast<unsigned char>(composite);
  FontCheck c = CheckFont(looped.data(), looped.size());
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.why, "glyph " + std::to_string(composite) + " is damaged");

  auto hinted = good;
  const size_t cmap = TableAt(hinted, "cmap");
  bool patched = false;
  for (uint32_t i = 0; i < Be(hinted, cmap + 2, 2); ++i) {
    size_t sub = cmap + Be(hinted, cmap + 4 + 8 * i + 4, 4);
    if (Be(hinted, sub, 2) != 4) continue;
    for (size_t k = 8; k < 14; ++k) hinted[sub + k] = 0xFF;
    patched = true;
  }
  ASSERT_TRUE(patched);
  TempDir folder("font");
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder / "hints.ttf";
  WriteAll(path, hinted);
  auto f = Font::Load(path, "hints");
  ASSERT_NE(f, nullptr);
  f->RequestCharacters("NЖ", 32);
  Font::Glyph n, zhe;
  ASSERT_TRUE(f->GetGlyph('N', 32, false, n));
  ASSERT_TRUE(f->GetGlyph(0x416, 32, false, zhe));
  EXPECT_GT(n.size.x, 0);
  EXPECT_GT(zhe.size.x, 0);
}

// What is not a font file is refused by what it is, before anything is read from it: a FIFO
// (which a blocking open would wait on for ever), a folder, a file over the size cap.
TEST(Font, WhatIsNotAFontFileIsRefusedUnread) {
  TempDir folder("font");
  ASSERT_FALSE(folder.path().empty());
  const std::string dir = folder.path();
  ASSERT_EQ(::mkfifo((dir + "/fifo.ttf").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir((dir + "/folder.ttf").c_str(), 0755), 0);
  WriteAll(dir + "/huge.ttf", {0});
  ASSERT_EQ(::truncate((dir + "/huge.ttf").c_str(), 70 << 20), 0);
  const bool capture = Log::capture, quiet = Log::quiet;
  Log::capture = Log::quiet = true;
  struct Case {
    const char* file;
    const char* said;
  } cases[] = {{"fifo.ttf", "(it is not a regular file)"}, {"folder.ttf", "(it is a folder)"}, {"huge.ttf", "(larger than 64 MiB)"},
               {"missing.ttf", "(No such file or directory)"}};
  for (const auto& c : cases) {
    Log::ForgetWarnings();
    EXPECT_EQ(Font::Load(dir + "/" + c.file, "bad"), nullptr) << c.file;
    std::string all;
    for (const auto& w : Log::Warnings()) all += w;
    EXPECT_NE(all.find(c.said), std::string::npos) << c.file << ": " << all;
  }
  Log::capture = capture;
  Log::quiet = quiet;
}
