// TrueType fonts with a glyph atlas built on demand.
//
// Glyphs are rasterised at the exact pixel size they are asked for, so text stays sharp on
// any screen. The atlas is packed in shelves from its top-left corner into a one-byte
// coverage buffer, then copied into the RGBA texture (white, coverage in alpha, row 0 at the
// bottom). When a glyph does not fit, the atlas doubles and everything is packed again; at the
// largest size it starts over with only what is being asked for, and whoever draws asks again.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

#include "engine/font_check.h"
#include "engine/read_file.h"
#include "engine/host.h"
#include "engine/render.h"

namespace {
constexpr int kStartSize = 256;
constexpr int kMaxSize = 4096;
constexpr int kPad = 1;  // empty pixels around each glyph, so bilinear sampling never bleeds

// The whole file, or nothing; `why` says what went wrong. A font is opened as every file the
// game did not write (engine/read_file.h): a FIFO at the path does not hang the start, and a
// file over the cap is refused by its size before anything is read.
bool ReadFontFile(const std::string& path, std::string& out, std::string& why) {
  const FileRead r = ReadWholeFile(path, kFontMaxBytes, out, why);
  if (r == FileRead::Missing) why = std::strerror(ENOENT);
  return r == FileRead::Ok;
}

struct Face {
  std::string data;
  unsigned char* bytes() { return reinterpret_cast<unsigned char*>(data.data()); }
  stbtt_fontinfo info{};
  int numGlyphs = 0;
  bool ok = false;
  std::string path;  // the file it was read from
  // stb_truetype is never told how long the data is, so the file is checked first: every
  // table, glyph and map it will read must lie inside it. A font that fails is not used.
  bool Load(const std::string& path, std::string& why) {
    if (!ReadFontFile(path, data, why)) return false;
    FontCheck check = CheckFont(bytes(), data.size());
    if (!check.ok) {
      why = check.why;
      return false;
    }
    if (!stbtt_InitFont(&info, bytes(), check.fontStart)) {
      why = "not a font it can read";
      return false;
    }
    // Kerning tables that do not check out are switched off: the text is only less tight.
    if (!check.gposOk) info.gpos = 0;
    if (!check.kernOk) info.kern = 0;
    numGlyphs = check.numGlyphs;
    this->path = path;
    ok = true;
    return true;
  }
  // The face another font read, over a copy of its bytes: already checked, so not again.
  bool CopyOf(const Face& o) {
    if (!o.ok) return false;
    data = o.data;
    if (!stbtt_InitFont(&info, bytes(), o.info.fontstart)) return false;
    if (!o.info.gpos) info.gpos = 0;
    if (!o.info.kern) info.kern = 0;
    numGlyphs = o.numGlyphs;
    path = o.path;
    ok = true;
    return true;
  }
  float Scale(int px) const { return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(px)); }
  // A character map may name glyphs the font does not have; those draw as the missing glyph.
  int Glyph(uint32_t cp) const {
    int g = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
    return g > 0 && g < numGlyphs ? g : 0;
  }
};

uint64_t GlyphKey(uint32_t cp, int px, bool bold, bool halo = false) {
  return static_cast<uint64_t>(cp) | (static_cast<uint64_t>(px & 0xFFFF) << 24) | (static_cast<uint64_t>(bold) << 40) |
         (static_cast<uint64_t>(halo) << 41);
}

// Squared distances along one row or column (Felzenszwalb and Huttenlocher): f holds 0 inside
// and a large number outside; d gets the squared distance to the nearest inside sample.
void Edt1d(const float* f, float* d, int n, int* v, float* z) {
  auto cross = [&](int q, int p) {
    return static_cast<float>(((static_cast<double>(f[q]) + static_cast<double>(q) * q) - (static_cast<double>(f[p]) + static_cast<double>(p) * p)) /
                              (2.0 * (q - p)));
  };
  int k = 0;
  v[0] = 0;
  z[0] = -1e30f;
  z[1] = 1e30f;
  for (int q = 1; q < n; ++q) {
    float s = cross(q, v[k]);
    while (s <= z[k]) {
      --k;
      s = cross(q, v[k]);
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = 1e30f;
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < static_cast<float>(q)) ++k;
    const float dq = static_cast<float>(q - v[k]);
    d[q] = dq * dq + f[v[k]];
  }
}
}  // namespace

void Font::HaloRadii(int px, float& solid, float& outer) {
  // A firm dark rim about a fifteenth of an em wide, then a soft falloff as wide again: thick
  // enough to part a letter from a lit window behind it, thin enough to keep counters open.
  solid = std::max(1.0f, 0.065f * static_cast<float>(px));
  outer = solid + std::max(1.5f, 0.075f * static_cast<float>(px));
}

int Font::HaloPad(int px) {
  float solid, outer;
  HaloRadii(px, solid, outer);
  return static_cast<int>(std::ceil(outer)) + 1;
}

int Font::HaloScale(int px) { return px < 32 ? 1 : (px < 80 ? 2 : 3); }

namespace {
// The halo's pad in its own (reduced) pixels.
int HaloPadAt(int px, int k) { return (Font::HaloPad(px) + k - 1) / k; }
}  // namespace

// Kerning pairs in font units, kept: the face's own lookup searches its tables every time. A
// fixed table, so asking never allocates; a pair that collides simply takes the slot.
struct KernCache {
  static constexpr size_t kSize = 4096;  // a power of two
  struct Slot {
    uint64_t key = ~0ull;
    int value = 0;
  };
  std::vector<Slot> slots = std::vector<Slot>(kSize);
  static uint64_t Key(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }
  static size_t Index(uint64_t k) { return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> 52) & (kSize - 1); }
};

struct Font::Impl {
  Face regular, bold;
  KernCache kernRegular, kernBold;
  std::unique_ptr<Texture> atlas;
  std::unique_ptr<Material> mat;
  struct Entry {
    uint32_t cp;
    int px;
    bool bold;
    bool halo = false;  // the glyph's halo: its coverage spread outwards, see HaloRadii
    int hk = 1;         // a halo is kept at 1/hk of the size it is drawn at
    int glyph;          // index in the face
    int x0, y0, w, h;   // bitmap box relative to the pen, y down
    float advance;
    int ax = 0, ay = 0;  // place in the atlas, y down from the top
    bool drawn = false;  // its pixels are in the atlas at (ax, ay)
  };
  std::unordered_map<uint64_t, Entry> glyphs;
  std::vector<unsigned char> coverage;  // atlas pixels, y down
  int size = kStartSize;
  // Shelf packer state.
  int penX = 0, penY = 0, shelfH = 0;
  std::vector<uint64_t> pending;  // keys asked for in the current request
  std::vector<uint32_t> sizesSeen;  // pixel size | bold << 16

  const Face& FaceFor(bool b) const { return b && bold.ok ? bold : regular; }

  // Shelf packing into an atlas of `size`: the glyph's place, padded, or false when full.
  static bool Shelve(int size, int& penX, int& penY, int& shelfH, const Entry& e, int& ax, int& ay) {
    int w = e.w + 2 * kPad, h = e.h + 2 * kPad;
    if (w > size || h > size) return false;
    if (penX + w > size) {
      penX = 0;
      penY += shelfH;
      shelfH = 0;
    }
    if (penY + h > size) return false;
    ax = penX + kPad;
    ay = penY + kPad;
    penX += w;
    shelfH = std::max(shelfH, h);
    return true;
  }
  bool Place(Entry& e) { return Shelve(size, penX, penY, shelfH, e, e.ax, e.ay); }

  void Raster(Entry& e) {
    e.drawn = true;
    if (e.w <= 0 || e.h <= 0) return;
    dirty0 = std::min(dirty0, e.ay);
    dirty1 = std::max(dirty1, e.ay + e.h);
    dirtyX0 = std::min(dirtyX0, e.ax);
    dirtyX1 = std::max(dirtyX1, e.ax + e.w);
    blank = false;
    const Face& f = FaceFor(e.bold);
    float sc = f.Scale(e.px) / static_cast<float>(e.hk);
    if (!e.halo) {
      stbtt_MakeGlyphBitmap(&f.info, coverage.data() + static_cast<size_t>(e.ay) * size + e.ax, e.w, e.h, size, sc, sc, e.glyph);
      return;
    }
    // The glyph itself in the middle of the padded box, then every pixel takes the larger of
    // its own coverage and a falloff of its distance to the nearest inked pixel.
    const int pad = HaloPadAt(e.px, e.hk), gw = e.w - 2 * pad, gh = e.h - 2 * pad;
    const size_t n = static_cast<size_t>(e.w) * e.h;
    scratch.assign(n, 0);
    if (gw > 0 && gh > 0) stbtt_MakeGlyphBitmap(&f.info, scratch.data() + static_cast<size_t>(pad) * e.w + pad, gw, gh, e.w, sc, sc, e.glyph);
    const int m = std::max(e.w, e.h);
    dist.resize(n);
    line.resize(static_cast<size_t>(m));
    out.resize(static_cast<size_t>(m));
    vIdx.resize(static_cast<size_t>(m));
    zBuf.resize(static_cast<size_t>(m) + 1);
    for (size_t i = 0; i < n; ++i) dist[i] = scratch[i] >= 128 ? 0.0f : 1e10f;
    for (int x = 0; x < e.w; ++x) {
      for (int y = 0; y < e.h; ++y) line[y] = dist[static_cast<size_t>(y) * e.w + x];
      Edt1d(line.data(), out.data(), e.h, vIdx.data(), zBuf.data());
      for (int y = 0; y < e.h; ++y) dist[static_cast<size_t>(y) * e.w + x] = out[y];
    }
    for (int y = 0; y < e.h; ++y) {
      float* row = dist.data() + static_cast<size_t>(y) * e.w;
      Edt1d(row, out.data(), e.w, vIdx.data(), zBuf.data());
      std::copy(out.begin(), out.begin() + e.w, row);
    }
    float solid, outer;
    Font::HaloRadii(e.px, solid, outer);
    solid /= static_cast<float>(e.hk);
    outer /= static_cast<float>(e.hk);
    for (int y = 0; y < e.h; ++y) {
      unsigned char* dst = coverage.data() + static_cast<size_t>(e.ay + y) * size + e.ax;
      for (int x = 0; x < e.w; ++x) {
        const size_t i = static_cast<size_t>(y) * e.w + x;
        // Inked centres sit half a pixel inside the edge.
        const float d = std::sqrt(dist[i]) - 0.5f;
        const float fall = d <= solid ? 1.0f : std::max(0.0f, 1.0f - (d - solid) / (outer - solid));
        const float a = std::max(static_cast<float>(scratch[i]) / 255.0f, fall * fall * (3.0f - 2.0f * fall));
        dst[x] = static_cast<unsigned char>(std::lround(a * 255.0f));
      }
    }
  }
  // Working buffers of the halo raster, kept between glyphs.
  std::vector<unsigned char> scratch;
  std::vector<float> dist, line, out, zBuf;
  std::vector<int> vIdx;

  void Reset(int newSize) {
    size = newSize;
    coverage.assign(static_cast<size_t>(size) * size, 0);
    penX = penY = shelfH = 0;
    dirty0 = dirtyX0 = 0;
    dirty1 = dirtyX1 = size;
    blank = true;
  }
  // The part of the atlas changed since the last upload: rows [dirty0, dirty1) and columns
  // [dirtyX0, dirtyX1); and whether nothing has been drawn into it since it was reset.
  int dirty0 = 0, dirty1 = 0, dirtyX0 = 0, dirtyX1 = 0;
  bool blank = true;

  // Packs every glyph again into an atlas of `newSize`; false when they do not all fit, and
  // then the atlas is left as it was. A glyph already drawn is copied to its new place rather
  // than rasterised again (a halo costs a distance transform): a first frame that grows the
  // atlas twice would otherwise draw most of its glyphs three times.
  bool Repack(int newSize) {
    // Tallest first packs shelves tighter.
    std::vector<Entry*> order;
    order.reserve(glyphs.size());
    for (auto& [k, e] : glyphs) order.push_back(&e);
    std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
      return a->h != b->h ? a->h > b->h : GlyphKey(a->cp, a->px, a->bold, a->halo) < GlyphKey(b->cp, b->px, b->bold, b->halo);
    });
    std::vector<std::pair<int, int>> at(order.size());
    int x = 0, y = 0, shelf = 0;
    for (size_t i = 0; i < order.size(); ++i)
      if (!Shelve(newSize, x, y, shelf, *order[i], at[i].first, at[i].second)) return false;
    std::vector<unsigned char> old;
    old.swap(coverage);
    const int oldSize = size;
    Reset(newSize);
    penX = x, penY = y, shelfH = shelf;
    for (size_t i = 0; i < order.size(); ++i) {
      Entry& e = *order[i];
      const int ox = e.ax, oy = e.ay;
      e.ax = at[i].first, e.ay = at[i].second;
      if (!e.drawn || old.empty()) {
        Raster(e);
        continue;
      }
      if (e.w <= 0 || e.h <= 0) continue;
      for (int r = 0; r < e.h; ++r)
        std::memcpy(coverage.data() + static_cast<size_t>(e.ay + r) * size + e.ax, old.data() + static_cast<size_t>(oy + r) * oldSize + ox, static_cast<size_t>(e.w));
      blank = false;
    }
    return true;
  }

  void Upload() {
    Texture& t = *atlas;
    const size_t rowBytes = static_cast<size_t>(size) * 4;
    if (t.width != size || t.height != size || t.pixels.size() != rowBytes * size) {
      // White everywhere: only the alpha, the coverage, is ever written after.
      t.width = t.height = size;
      t.pixels.assign(rowBytes * size, 255);
      dirty0 = dirtyX0 = 0;
      dirty1 = dirtyX1 = size;
    }
    // A pixel a word, white with the coverage in alpha (RGBA in memory), which compilers turn
    // into wide stores.
    static_assert(std::endian::native == std::endian::little, "the atlas words are RGBA in memory");
    auto row = [](const unsigned char* src, uint8_t* dst, int x0, int x1) {
      for (int x = x0; x < x1; ++x) {
        const uint32_t px = 0x00FFFFFFu | static_cast<uint32_t>(src[x]) << 24;
        std::memcpy(dst + static_cast<size_t>(x) * 4, &px, 4);
      }
    };
    if (blank) {
      // A fresh atlas is clear: one row made, the others copied from it.
      uint8_t* first = t.pixels.data();
      row(coverage.data(), first, 0, size);
      for (int y = 1; y < size; ++y) std::memcpy(first + rowBytes * y, first, rowBytes);
    } else {
      // Only what changed: a few new glyphs cost their own boxes, not the whole atlas.
      const int x0 = std::max(0, dirtyX0), x1 = std::min(size, dirtyX1);
      for (int y = std::max(0, dirty0); y < std::min(size, dirty1); ++y)
        row(coverage.data() + static_cast<size_t>(y) * size, t.pixels.data() + static_cast<size_t>(size - 1 - y) * rowBytes, x0, x1);
    }
    dirty0 = dirtyX0 = size;
    dirty1 = dirtyX1 = 0;
    t.Apply(true);
  }
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::string& path, const std::string& name, const std::string& boldPath) {
  std::unique_ptr<Font> f(new Font());
  std::string why;
  bool regular = f->impl_->regular.Load(path, why);
  if (!regular) Log::WarnOnce("font:" + path, "cannot read the font " + path + " (" + why + ")" + (boldPath.empty() ? "; its text is not drawn" : ""));
  if (!boldPath.empty() && !f->impl_->bold.Load(boldPath, why)) {
    Log::WarnOnce("font:" + boldPath, "cannot read the font " + boldPath + " (" + why + ")" + (regular ? "; bold text uses the regular face" : "; its text is not drawn"));
    if (!regular) return nullptr;
  }
  if (!regular) {
    if (boldPath.empty()) return nullptr;
    // The other face stands in, so the words are still there.
    Log::WarnOnce("font-standin:" + path, "all text of " + name + " uses " + boldPath);
    std::swap(f->impl_->regular, f->impl_->bold);
    // The bold face's data moved with it; its tables point into that same buffer.
    f->impl_->bold = Face{};
  }
  f->Setup(name);
  if (onLoad) onLoad(*f, path, f->impl_->bold.ok ? boldPath : std::string());
  return f;
}

std::unique_ptr<Font> Font::WithFace(const Font& from, bool bold, const std::string& name) {
  const Face& face = bold ? from.impl_->bold : from.impl_->regular;
  std::unique_ptr<Font> f(new Font());
  if (!f->impl_->regular.CopyOf(face)) return nullptr;
  f->Setup(name);
  if (onLoad) onLoad(*f, face.path, std::string());
  return f;
}

std::unique_ptr<Font> Font::Copy(const Font& from, const std::string& name) {
  std::unique_ptr<Font> f(new Font());
  if (!f->impl_->regular.CopyOf(from.impl_->regular)) return nullptr;
  f->impl_->bold.CopyOf(from.impl_->bold);
  f->Setup(name);
  if (onLoad) onLoad(*f, from.impl_->regular.path, f->impl_->bold.ok ? from.impl_->bold.path : std::string());
  return f;
}

void Font::Setup(const std::string& fontName) {
  name = fontName;
  auto& im = *impl_;
  im.atlas = std::make_unique<Texture>(kStartSize, kStartSize);
  im.atlas->name = fontName + " Atlas";
  im.atlas->bilinear = true;
  im.Reset(kStartSize);
  im.Upload();
  im.mat = std::make_unique<Material>();
  im.mat->name = fontName + " Material";
  im.mat->mainTexture = im.atlas.get();
  im.mat->unlit = true;
  im.mat->blend = BlendMode::Alpha;
  im.mat->fog = false;
  material = im.mat.get();
}

Font* Font::LoadShared(const std::string& path, const std::string& name, const std::string& boldPath) {
  static std::map<std::string, std::unique_ptr<Font>> cache;
  std::string key = path + "\n" + boldPath;
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, Load(path, name, boldPath)).first;
  return it->second.get();
}

Texture* Font::texture() const { return impl_->atlas.get(); }
bool Font::HasBold() const { return impl_->bold.ok; }
int Font::glyphCount() const { return static_cast<int>(impl_->glyphs.size()); }

Event<Font*>& Font::TextureRebuilt() {
  static Event<Font*> e;
  return e;
}

uint32_t Font::NextCodepoint(const std::string& s, size_t& i) { return NextCodepoint(s.data(), s.size(), i); }

uint32_t Font::NextCodepoint(const char* s, size_t n, size_t& i) {
  constexpr uint32_t kBad = 0xFFFD;
  if (i >= n) return 0;
  auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int extra;
  uint32_t cp;
  if ((b & 0xE0) == 0xC0) {
    extra = 1;
    cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    cp = b & 0x07;
  } else {
    return kBad;  // a stray continuation byte or an invalid lead byte
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= n || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return kBad;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are not characters.
  static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kBad;
  return cp;
}

void Font::RequestCharacters(const std::string& utf8, int pixelSize, bool bold) {
  RequestCharacters(utf8.data(), utf8.size(), pixelSize, bold);
}

void Font::RequestCharacters(const char* utf8, size_t length, int pixelSize, bool bold) {
  Request(utf8, length, pixelSize, bold, false);
}

void Font::RequestHalos(const char* utf8, size_t length, int pixelSize, bool bold) { Request(utf8, length, pixelSize, bold, true); }

void Font::Request(const char* utf8, size_t length, int pixelSize, bool bold, bool halo) {
  if (onRequest) onRequest(*this, bold && impl_->bold.ok, utf8, length);
  if (pixelSize <= 0 || pixelSize > 1024) return;
  Impl& im = *impl_;
  bool useBold = bold && im.bold.ok;
  bool added = false;
  im.pending.clear();
  // Numbers are the texts that change while a screen stays up, so the first request at a size
  // brings the digits along: a score that reaches a new digit then needs no rebuild.
  static const char kDigits[] = "0123456789";
  uint32_t sizeKey = static_cast<uint32_t>(pixelSize) | (useBold ? 1u << 16 : 0u) | (halo ? 1u << 17 : 0u);
  bool newSize = std::find(im.sizesSeen.begin(), im.sizesSeen.end(), sizeKey) == im.sizesSeen.end();
  if (newSize) im.sizesSeen.push_back(sizeKey);
  const char* src = newSize ? kDigits : utf8;
  size_t srcLength = newSize ? sizeof kDigits - 1 : length;
  for (size_t i = 0;;) {
    if (i >= srcLength) {
      if (src == utf8) break;
      src = utf8;
      srcLength = length;
      i = 0;
      continue;
    }
    uint32_t cp = NextCodepoint(src, srcLength, i);
    if (cp == '\n' || cp == '\r' || cp == '\t') continue;
    uint64_t key = GlyphKey(cp, pixelSize, useBold, halo);
    im.pending.push_back(key);
    if (im.glyphs.count(key)) continue;
    const Face& f = im.FaceFor(useBold);
    float sc = f.Scale(pixelSize);
    Impl::Entry e{};
    e.cp = cp;
    e.px = pixelSize;
    e.bold = useBold;
    e.halo = halo;
    e.glyph = f.Glyph(cp);
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&f.info, e.glyph, &adv, &lsb);
    e.advance = adv * sc;
    // A halo is soft, so it is kept smaller and drawn stretched: a fraction of the atlas.
    e.hk = halo ? HaloScale(pixelSize) : 1;
    const float bsc = sc / static_cast<float>(e.hk);
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(&f.info, e.glyph, bsc, bsc, &x0, &y0, &x1, &y1);
    // The box is the glyph's own, so marks that rise above the ascent (Ё, й) keep their tops.
    e.x0 = x0;
    e.y0 = y0;
    e.w = std::max(0, x1 - x0);
    e.h = std::max(0, y1 - y0);
    // A glyph many times the size of its letters is a damaged outline, not a letter: it is left
    // out (its advance stays), rather than growing the atlas to its largest for one glyph.
    if (e.w > 4 * pixelSize + 8 || e.h > 4 * pixelSize + 8) e.w = e.h = 0;
    if (halo && e.w > 0 && e.h > 0) {
      const int pad = HaloPadAt(pixelSize, e.hk);
      e.x0 -= pad;
      e.y0 -= pad;
      e.w += 2 * pad;
      e.h += 2 * pad;
    }
    if (!im.Place(e)) {
      // Grow until everything fits; at the largest size keep only this request's glyphs.
      im.glyphs.emplace(key, e);
      bool ok = false;
      for (int sz = im.size * 2; sz <= kMaxSize && !ok; sz *= 2) ok = im.Repack(sz);
      if (!ok) {
        Log::WarnOnce("font-atlas-full:" + name, "the glyph atlas of " + name + " is full; starting it over");
        std::unordered_map<uint64_t, Impl::Entry> keep;
        for (uint64_t k : im.pending)
          if (auto it = im.glyphs.find(k); it != im.glyphs.end()) keep.emplace(k, it->second);
        im.glyphs.swap(keep);
        im.sizesSeen.assign(1, sizeKey);
        if (!im.Repack(kMaxSize)) {
          im.glyphs.clear();
          im.Reset(kMaxSize);
        }
      }
      added = true;
      continue;
    }
    im.glyphs.emplace(key, e);
    im.Raster(e);
    added = true;
  }
  if (!added) return;
  im.Upload();
  ++rebuilds_;
  TextureRebuilt().Invoke(this);
}

bool Font::GetGlyph(uint32_t codepoint, int pixelSize, bool bold, Glyph& out) const { return Find(codepoint, pixelSize, bold, false, out); }

bool Font::GetHalo(uint32_t codepoint, int pixelSize, bool bold, Glyph& out) const { return Find(codepoint, pixelSize, bold, true, out); }

bool Font::Find(uint32_t codepoint, int pixelSize, bool bold, bool halo, Glyph& out) const {
  const Impl& im = *impl_;
  auto it = im.glyphs.find(GlyphKey(codepoint, pixelSize, bold && im.bold.ok, halo));
  if (it == im.glyphs.end()) return false;
  const Impl::Entry& e = it->second;
  float inv = 1.0f / static_cast<float>(im.size);
  // Atlas rows run down from the top; texture rows run up from the bottom.
  out.uvMin = Vec2(e.ax * inv, 1.0f - (e.ay + e.h) * inv);
  out.uvMax = Vec2((e.ax + e.w) * inv, 1.0f - e.ay * inv);
  const float k = static_cast<float>(e.hk);
  out.offset = Vec2(static_cast<float>(e.x0) * k, static_cast<float>(-(e.y0 + e.h)) * k);
  out.size = Vec2(static_cast<float>(e.w) * k, static_cast<float>(e.h) * k);
  out.advance = e.advance;
  return true;
}

float Font::Kerning(uint32_t a, uint32_t b, int pixelSize, bool bold) const {
  const bool useBold = bold && impl_->bold.ok;
  const Face& f = impl_->FaceFor(useBold);
  KernCache& cache = useBold ? impl_->kernBold : impl_->kernRegular;
  const uint64_t key = KernCache::Key(a, b);
  KernCache::Slot& slot = cache.slots[KernCache::Index(key)];
  if (slot.key != key) {
    slot.key = key;
    slot.value = stbtt_GetGlyphKernAdvance(&f.info, f.Glyph(a), f.Glyph(b));
  }
  return static_cast<float>(slot.value) * f.Scale(pixelSize);
}

float Font::Ascent(int pixelSize) const {
  int a, d, g;
  stbtt_GetFontVMetrics(&impl_->regular.info, &a, &d, &g);
  return a * impl_->regular.Scale(pixelSize);
}

float Font::Descent(int pixelSize) const {
  int a, d, g;
  stbtt_GetFontVMetrics(&impl_->regular.info, &a, &d, &g);
  return d * impl_->regular.Scale(pixelSize);
}

float Font::LineHeight(int pixelSize) const {
  int a, d, g;
  stbtt_GetFontVMetrics(&impl_->regular.info, &a, &d, &g);
  return (a - d + g) * impl_->regular.Scale(pixelSize);
}
