/*
 * Tests a TrueType font in memory before stb_truetype reads it, and reports the outcome in a
 * FontCheck. CheckFont tests the header and table directory, cuts the file into Span ranges and
 * tests the sizes that later steps rely on. A Checker then walks the glyph outlines, recursing
 * through composites and keeping one result per glyph. The character map follows, where CheckCmap
 * may also rewrite a few bytes of the caller's buffer. kern and GPOS come last: trouble there
 * clears only their own flags, while trouble earlier rejects the font.
 */
#include "engine/font_check.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
// A range of the file: every read is tested against its end.
struct Span {
  const unsigned char* base = nullptr;  // the whole file
  size_t begin = 0, end = 0;            // [begin, end) inside it
  // Comparing n with end - at, not at + n with end, keeps a huge n from wrapping round. With end
  // at 10, Has(8, 2) holds and Has(8, 3) does not; n of 0 passes even at the end.
  bool Has(uint64_t at, uint64_t n) const { return at >= begin && at <= end && n <= end - at; }
  // The readers join big-endian bytes and test nothing themselves, so a Has covering the same
  // bytes must come first.
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(base[at] << 8 | base[at + 1]); }
  int16_t I16(size_t at) const { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(size_t at) const {
    return static_cast<uint32_t>(base[at]) << 24 | static_cast<uint32_t>(base[at + 1]) << 16 | static_cast<uint32_t>(base[at + 2]) << 8 |
           base[at + 3];
  }
};

bool Tag(const unsigned char* p, const char* t) { return std::memcmp(p, t, 4) == 0; }

// The outline walk: what stb_truetype builds from each glyph, in bounds.
struct GlyphInfo {
  // Visit moves a glyph from Unseen to Busy, then to Done or Bad, and never back.
  enum State : uint8_t { Unseen, Busy, Done, Bad } state = Unseen;
  double extentX = 0, extentY = 0;  // largest |x| and |y| of the vertices it yields
  uint64_t vertices = 0;
};

constexpr int kMaxComposite = 32;          // nesting of composite glyphs (stb_truetype recurses)
constexpr uint64_t kMaxVertices = 1 << 18; // per glyph, with every component expanded
constexpr double kShortMax = 32000.0;      // vertices are stored as int16; a margin for float rounding

struct Checker {
  Span file, glyf, loca;
  int numGlyphs = 0;
  bool longLoca = false;
  std::vector<GlyphInfo> glyphs;
  std::string why;

  bool Fail(const std::string& w) {
    if (why.empty()) why = w;
    return false;
  }

  // The glyph's bytes inside glyf, as stb_truetype finds them through loca.
  bool GlyphRange(int g, size_t& at, size_t& len) const {
    uint64_t a, b;
    if (longLoca) {
      // Reads entry g and the one after it untested: CheckFont has already made sure that loca
      // holds numGlyphs + 1 entries.
      a = loca.U32(loca.begin + 4 * static_cast<size_t>(g));
      b = loca.U32(loca.begin + 4 * static_cast<size_t>(g) + 4);
    } else {
      // The short form stores half the offset, so a stored 50 means byte 100.
      a = 2ull * loca.U16(loca.begin + 2 * static_cast<size_t>(g));
      b = 2ull * loca.U16(loca.begin + 2 * static_cast<size_t>(g) + 2);
    }
    // Equal offsets pass and give len 0, a glyph with no outline.
    if (a > b || b > glyf.end - glyf.begin) return false;
    at = glyf.begin + a;
    len = b - a;
    return true;
  }

  bool Simple(size_t at, size_t len, int contours, GlyphInfo& out) {
    Span s{file.base, at, at + len};
    // The first 10 bytes are the glyph header, whose length Visit has tested. The contour ends
    // follow, then the instruction length, which is why two more bytes are asked for.
    size_t p = at + 10;
    if (!s.Has(p, 2ull * contours + 2)) return false;
    // Starting at -1 lets the first contour end at point 0. Ends of 3 and 7 give n = 8 points.
    int last = -1;
    for (int c = 0; c < contours; ++c) {
      int e = s.U16(p + 2 * c);
      if (e <= last) return false;  // contour ends must rise, or the outline walk goes astray
      last = e;
    }
    const int n = last + 1;
    size_t ins = s.U16(p + 2 * contours);
    p += 2ull * contours + 2;
    if (!s.Has(p, ins)) return false;
    p += ins;
    std::vector<uint8_t> flags(static_cast<size_t>(n));
    uint8_t f = 0, repeat = 0;
    for (int i = 0; i < n; ++i) {
      // Bit 8 says that a count byte follows: a count of 3 applies this flag to the next three
      // points too, four in all. The loop stops at n even if the count runs further.
      if (repeat == 0) {
        if (!s.Has(p, 1)) return false;
        f = file.base[p++];
        if (f & 8) {
          if (!s.Has(p, 1)) return false;
          repeat = file.base[p++];
        }
      } else {
        --repeat;
      }
      flags[static_cast<size_t>(i)] = f;
    }
    double ext[2] = {0, 0};
    for (int axis = 0; axis < 2; ++axis) {
      // x and y use the same encoding with different flag bits, and all the x data comes before
      // the y data, so p runs on from one axis to the next.
      const uint8_t shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
      int32_t v = 0;
      for (int i = 0; i < n; ++i) {
        uint8_t fl = flags[static_cast<size_t>(i)];
        // A short step is one byte of size, with sameBit as its sign. Without shortBit, sameBit
        // means the coordinate repeats and takes no bytes; otherwise a signed 16-bit step follows.
        if (fl & shortBit) {
          if (!s.Has(p, 1)) return false;
          int d = file.base[p++];
          v += (fl & sameBit) ? d : -d;
        } else if (!(fl & sameBit)) {
          if (!s.Has(p, 2)) return false;
          v += s.I16(p);
          p += 2;
        }
        // The sum cannot overflow int32: at most 65536 points move by at most 32768 each. The
        // extent is taken after narrowing to 16 bits, so a sum of 40000 counts as 25536.
        int16_t stored = static_cast<int16_t>(v);
        ext[axis] = std::max(ext[axis], std::fabs(static_cast<double>(stored)));
      }
    }
    // A contour that starts off the curve looks at the point after its first one.
    int nextMove = 0, j = 0;
    for (int i = 0; i < n; ++i) {
      // Only the first point of a contour matters here; nextMove holds its index, one past the end
      // of the contour before.
      if (nextMove != i) continue;
      if (!(flags[static_cast<size_t>(i)] & 1)) {
        if (i + 1 >= n) return false;
        if (flags[static_cast<size_t>(i) + 1] & 1) ++i;
      }
      nextMove = 1 + s.U16(at + 10 + 2 * static_cast<size_t>(j));
      ++j;
    }
    out.extentX = ext[0];
    out.extentY = ext[1];
    // Two vertices per contour are added to the points: 8 points in 2 contours count as 12.
    out.vertices = static_cast<uint64_t>(n) + 2ull * contours;
    return true;
  }

  bool Composite(size_t at, size_t len, int depth, GlyphInfo& out) {
    Span s{file.base, at, at + len};
    size_t p = at + 10;
    for (bool more = true; more;) {
      if (!s.Has(p, 4)) return false;
      uint16_t fl = s.U16(p);
      uint16_t child = s.U16(p + 2);
      p += 4;
      if (!(fl & 2)) return false;  // components placed by matching points are not supported
      double m[6] = {1, 0, 0, 1, 0, 0};
      // Bit 1 selects 16-bit offsets; without it they are two signed bytes. The width decides
      // where the scale values start, so p must advance by exactly what was read.
      if (fl & 1) {
        if (!s.Has(p, 4)) return false;
        m[4] = s.I16(p);
        m[5] = s.I16(p + 2);
        p += 4;
      } else {
        if (!s.Has(p, 2)) return false;
        m[4] = static_cast<int8_t>(file.base[p]);
        m[5] = static_cast<int8_t>(file.base[p + 1]);
        p += 2;
      }
      if (fl & 8) {
        if (!s.Has(p, 2)) return false;
        // Scales are fixed point with 14 fraction bits: 8192 becomes 0.5. One value serves both
        // axes here, the next form has one for each, and the last a full 2x2 matrix.
        m[0] = m[3] = s.I16(p) / 16384.0;
        p += 2;
      } else if (fl & 0x40) {
        if (!s.Has(p, 4)) return false;
        m[0] = s.I16(p) / 16384.0;
        m[3] = s.I16(p + 2) / 16384.0;
        p += 4;
      } else if (fl & 0x80) {
        if (!s.Has(p, 8)) return false;
        m[0] = s.I16(p) / 16384.0;
        m[1] = s.I16(p + 2) / 16384.0;
        m[2] = s.I16(p + 4) / 16384.0;
        m[3] = s.I16(p + 6) / 16384.0;
        p += 8;
      }
      // Must be set before the continue below, which jumps straight to the loop test.
      more = (fl & 0x20) != 0;
      if (child >= numGlyphs) continue;  // the font code draws nothing for it
      // The pointer stays valid during the recursion because glyphs is sized once, before the
      // first visit.
      const GlyphInfo* c = Visit(child, depth + 1);
      if (!c) return false;
      // x' = |(a, b)| (a x + c y + e), y' = |(c, d)| (b x + d y + f), stored as int16: the
      // largest result must fit, or the conversion is undefined.
      double sx = std::sqrt(m[0] * m[0] + m[1] * m[1]), sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
      // Absolute values make this an upper bound whatever the signs. With a plain scale of 0.5, a
      // child extent of 1000 and an offset of 100, ex is 0.5 * (500 + 100) = 300.
      double ex = sx * (std::fabs(m[0]) * c->extentX + std::fabs(m[2]) * c->extentY + std::fabs(m[4]));
      double ey = sy * (std::fabs(m[1]) * c->extentX + std::fabs(m[3]) * c->extentY + std::fabs(m[5]));
      if (ex > kShortMax || ey > kShortMax) return false;
      out.extentX = std::max(out.extentX, ex);
      out.extentY = std::max(out.extentY, ey);
      // A child counts in full each time it is used, though it is walked only once. A 100-vertex
      // glyph doubled through 12 levels would reach 409600 and be refused on the way.
      out.vertices += c->vertices;
      if (out.vertices > kMaxVertices) return false;
    }
    return true;
  }

  // The glyph's outline, checked once; null when it is damaged.
  const GlyphInfo* Visit(int g, int depth) {
    GlyphInfo& gi = glyphs[static_cast<size_t>(g)];
    if (gi.state == GlyphInfo::Done) return &gi;
    if (gi.state == GlyphInfo::Bad || gi.state == GlyphInfo::Busy || depth > kMaxComposite) return nullptr;  // Busy: a cycle
    // Set before the body is read, so a composite that leads back to itself meets Busy and gets
    // null. That null passes up through Composite and marks each glyph on the path Bad.
    gi.state = GlyphInfo::Busy;
    size_t at = 0, len = 0;
    bool ok = GlyphRange(g, at, len);
    // An empty glyph, such as a space, skips the body and ends as Done with zero extents. So does
    // one whose header gives zero contours.
    if (ok && len > 0) {
      if (len < 10) {
        ok = false;
      } else {
        int contours = Span{file.base, at, at + len}.I16(at);
        // Results are gathered apart from gi, whose state has to stay Busy while components are
        // visited.
        GlyphInfo tmp;
        if (contours > 0) ok = Simple(at, len, contours, tmp);
        else if (contours < 0) ok = Composite(at, len, depth, tmp);
        gi.extentX = tmp.extentX;
        gi.extentY = tmp.extentY;
        gi.vertices = tmp.vertices;
      }
    }
    gi.state = ok ? GlyphInfo::Done : GlyphInfo::Bad;
    return ok ? &gi : nullptr;
  }
};

// The Unicode subtable stb_truetype picks (the last Microsoft Unicode or Unicode-platform one).
bool CheckCmap(unsigned char* data, const Span& cmap, std::string& why) {
  if (!cmap.Has(cmap.begin, 4)) return (why = "cmap is cut short", false);
  uint32_t count = cmap.U16(cmap.begin + 2);
  if (!cmap.Has(cmap.begin + 4, 8ull * count)) return (why = "cmap is cut short", false);
  uint64_t sub = 0;
  bool found = false;
  for (uint32_t i = 0; i < count; ++i) {
    size_t rec = cmap.begin + 4 + 8 * static_cast<size_t>(i);
    uint16_t platform = cmap.U16(rec), encoding = cmap.U16(rec + 2);
    // There is no break, so a later matching record replaces an earlier one.
    if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0) {
      sub = cmap.begin + static_cast<uint64_t>(cmap.U32(rec + 4));
      found = true;
    }
  }
  if (!found) return (why = "no Unicode character map", false);
  if (!cmap.Has(sub, 4)) return (why = "the character map lies outside cmap", false);
  const size_t s = static_cast<size_t>(sub);
  switch (cmap.U16(s)) {
    case 0: {
      uint32_t bytes = cmap.U16(s + 2);
      // The 6-byte header comes before the glyph bytes, so a length of 6 or less leaves none to
      // test.
      if (bytes > 6 && !cmap.Has(s, bytes)) return (why = "the character map is cut short", false);
      return true;
    }
    case 6: {
      if (!cmap.Has(s, 10) || !cmap.Has(s, 10 + 2ull * cmap.U16(s + 8))) return (why = "the character map is cut short", false);
      return true;
    }
    case 4: {
      if (!cmap.Has(s, 14)) return (why = "the character map is cut short", false);
      uint32_t segs = cmap.U16(s + 6) >> 1;
      // 14 header bytes, four arrays of segs 16-bit values and 2 bytes of padding after the first
      // array make 16 + 8 * segs.
      if (segs == 0 || !cmap.Has(s, 16 + 8ull * segs)) return (why = "the character map is cut short", false);
      // The search hints are derived from the segment count; wrong ones would send the
      // lookup outside the table, so they are written afresh.
      uint32_t pow = 1, log = 0;
      while (pow * 2 <= segs) pow *= 2, ++log;
      auto put = [&](size_t at, uint32_t v) {
        data[at] = static_cast<unsigned char>(v >> 8);
        data[at + 1] = static_cast<unsigned char>(v);
      };
      // pow is the largest power of two not above segs. For 39 segments it is 32 and log is 5, so
      // the three fields become 64, 5 and 78 - 64 = 14. The writes land in the caller's buffer,
      // inside the range tested above.
      put(s + 8, 2 * pow);
      put(s + 10, log);
      put(s + 12, 2 * segs - 2 * pow);
      const size_t ends = s + 14, starts = ends + 2 * segs + 2, ranges = starts + 4 * segs;
      for (uint32_t k = 0; k < segs; ++k) {
        uint32_t start = cmap.U16(starts + 2 * k), last = cmap.U16(ends + 2 * k), off = cmap.U16(ranges + 2 * k);
        // An offset of 0 means the glyph is worked out without the glyph array, and a start above
        // last covers no character; neither reads further.
        if (off == 0 || start > last) continue;
        // The offset counts from its own slot in the ranges array, not from the subtable.
        // Characters 65 to 90 then need 2 * 25 + 2 = 52 bytes from there.
        uint64_t first = ranges + 2ull * k + off;
        if (!cmap.Has(first, 2ull * (last - start) + 2)) return (why = "a character range points outside cmap", false);
      }
      return true;
    }
    case 12:
    case 13: {
      // A 16-byte header is followed by groups of 12 bytes, with their number at byte 12. The
      // header is tested first because that number lies in it.
      if (!cmap.Has(s, 16) || !cmap.Has(s + 16, 12ull * cmap.U32(s + 12))) return (why = "the character map is cut short", false);
      return true;
    }
    default:
      return (why = "the character map has a format the font code cannot read", false);
  }
}

// The kern table as stb_truetype reads it: the first subtable, horizontal format 0.
bool CheckKern(const Span& k) {
  if (!k.Has(k.begin, 12)) return false;
  // With no subtable, or a first one of another kind, no pairs are read, so the table passes
  // without further tests.
  if (k.U16(k.begin + 2) < 1 || k.U16(k.begin + 8) != 1) return true;
  return k.Has(k.begin + 18, 6ull * k.U16(k.begin + 10));
}

// The pair-adjustment lookups of GPOS, the only part stb_truetype reads.
bool CheckGpos(const Span& g) {
  const size_t G = g.begin;
  if (!g.Has(G, 10)) return false;
  if (g.U16(G) != 1 || g.U16(G + 2) != 0) return true;  // read as "no kerning"
  size_t list = G + g.U16(G + 8);
  if (!g.Has(list, 2)) return false;
  uint32_t lookups = g.U16(list);
  if (!g.Has(list + 2, 2ull * lookups)) return false;
  uint64_t budget = 1 << 23;  // hostile tables could ask for a long walk; past this, no kerning
  for (uint32_t i = 0; i < lookups; ++i) {
    size_t t = list + g.U16(list + 2 + 2 * i);
    if (!g.Has(t, 6)) return false;
    // Lookups of other types are passed over without testing their contents.
    if (g.U16(t) != 2) continue;
    uint32_t subs = g.U16(t + 4);
    if (!g.Has(t + 6, 2ull * subs)) return false;
    for (uint32_t k = 0; k < subs; ++k) {
      if (budget-- == 0) return false;
      size_t p = t + g.U16(t + 6 + 2 * k);
      if (!g.Has(p, 4)) return false;
      size_t cov = p + g.U16(p + 2);
      if (!g.Has(cov, 2)) return false;
      // The highest index the coverage table can yield; -1 means it covers no glyph.
      int64_t maxIndex = -1;
      switch (g.U16(cov)) {
        case 1: {
          if (!g.Has(cov, 4) || !g.Has(cov + 4, 2ull * g.U16(cov + 2))) return false;
          maxIndex = static_cast<int64_t>(g.U16(cov + 2)) - 1;
          break;
        }
        case 2: {
          if (!g.Has(cov, 4)) return false;
          uint32_t ranges = g.U16(cov + 2);
          if (!g.Has(cov + 4, 6ull * ranges)) return false;
          for (uint32_t r = 0; r < ranges; ++r) {
            size_t rec = cov + 4 + 6 * static_cast<size_t>(r);
            int64_t s = g.U16(rec), e = g.U16(rec + 2), base = g.U16(rec + 4);
            // A range of glyphs 10 to 14 with base 3 yields indexes 3 to 7. Ranges may come in any
            // order, hence the maximum.
            if (e >= s) maxIndex = std::max(maxIndex, base + e - s);
          }
          break;
        }
        default:
          continue;  // never matches: the lookup is skipped
      }
      if (maxIndex < 0) continue;
      uint32_t format = g.U16(p);
      if (format != 1 && format != 2) continue;
      if (!g.Has(p, 8)) return false;
      if (g.U16(p + 4) != 4 || g.U16(p + 6) != 0) continue;  // value formats it does not read
      if (format == 1) {
        if (!g.Has(p, 10) || !g.Has(p + 10, 2ull * static_cast<uint64_t>(maxIndex + 1))) return false;
        uint32_t sets = g.U16(p + 8);
        if (static_cast<uint64_t>(maxIndex) > budget) return false;
        budget -= static_cast<uint64_t>(maxIndex) + 1;
        for (int64_t c = 0; c <= maxIndex; ++c) {
          // The offset and pair count are tested for each index the coverage can yield, even past
          // the stated number of sets; the 4-byte pair records only for indexes below it.
          size_t v = p + g.U16(p + 10 + 2 * static_cast<size_t>(c));
          if (!g.Has(v, 2)) return false;
          if (c < sets && !g.Has(v + 2, 4ull * g.U16(v))) return false;
        }
      } else {
        if (!g.Has(p, 16)) return false;
        // Two class tables, one for each glyph of the pair. Format 1 lists a class per glyph in 2
        // bytes, format 2 uses 6-byte ranges.
        for (size_t def : {p + g.U16(p + 8), p + g.U16(p + 10)}) {
          if (!g.Has(def, 2)) return false;
          uint32_t f = g.U16(def);
          if (f == 1 && !(g.Has(def, 6) && g.Has(def + 6, 2ull * g.U16(def + 4)))) return false;
          if (f == 2 && !(g.Has(def, 4) && g.Has(def + 4, 6ull * g.U16(def + 2)))) return false;
        }
        // One 2-byte value for each pair of classes: 3 by 5 classes need 30 bytes. Starting with
        // 2ull keeps the product in 64 bits.
        if (!g.Has(p + 16, 2ull * g.U16(p + 12) * g.U16(p + 14))) return false;
      }
    }
  }
  return true;
}
}  // namespace

// The buffer must be writable, since CheckCmap may rewrite the search hints in it.
FontCheck CheckFont(unsigned char* data, size_t size) {
  FontCheck r;
  auto fail = [&](std::string why) {
    r.why = std::move(why);
    r.ok = false;
    return r;
  };
  if (!data || size < 12) return fail("too short to be a font");
  if (size > kFontMaxBytes) return fail("larger than 64 MiB");
  Span file{data, 0, size};
  uint64_t start = 0;
  if (Tag(data, "ttcf")) {
    if (!file.Has(0, 16)) return fail("the collection header is cut short");
    uint32_t version = file.U32(4);
    if ((version != 0x00010000 && version != 0x00020000) || static_cast<int32_t>(file.U32(8)) < 1)
      return fail("not a font collection it can read");
    // Takes the first font of the collection. The offset is still untested and must pass the Has
    // below before it is used.
    start = file.U32(12);
  } else if (!(Tag(data, "\1\0\0\0") || Tag(data, "\0\1\0\0") || Tag(data, "true") || Tag(data, "typ1") || Tag(data, "OTTO"))) {
    return fail("not a TrueType font");
  }
  if (!file.Has(start, 12)) return fail("the table directory is cut short");
  const size_t dir = static_cast<size_t>(start);
  const uint32_t tables = file.U16(dir + 4);
  if (!file.Has(dir + 12, 16ull * tables)) return fail("the table directory is cut short");
  // As the font code finds tables: the first of each name, and offset 0 means none.
  auto find = [&](const char* tag, Span& out) -> int {
    for (uint32_t i = 0; i < tables; ++i) {
      size_t rec = dir + 12 + 16 * static_cast<size_t>(i);
      if (!Tag(data + rec, tag)) continue;
      uint32_t off = file.U32(rec + 8), len = file.U32(rec + 12);
      if (off == 0) return 0;
      if (!file.Has(off, len)) return -1;
      out = Span{data, off, static_cast<size_t>(off) + len};
      return 1;
    }
    return 0;
  };
  Span cmap, head, hhea, hmtx, maxp, glyf, loca, kern, gpos;
  // These seven must all be present; kern and GPOS are looked up later because a font may lack
  // them.
  for (auto [tag, span] : {std::pair{"cmap", &cmap}, {"head", &head}, {"hhea", &hhea}, {"hmtx", &hmtx}, {"maxp", &maxp},
                           {"glyf", &glyf}, {"loca", &loca}}) {
    int got = find(tag, *span);
    if (got < 0) return fail(std::string("the ") + tag + " table runs past the end of the file");
    if (got == 0) return fail(std::string("no ") + tag + " table" + (std::strcmp(tag, "glyf") == 0 ? " (only TrueType outlines are read)" : ""));
  }
  if (!head.Has(head.begin, 54)) return fail("head is cut short");
  uint32_t unitsPerEm = head.U16(head.begin + 18), locFormat = head.U16(head.begin + 50);
  if (unitsPerEm < 16 || unitsPerEm > 16384) return fail("units per em out of range");
  if (locFormat > 1) return fail("unknown loca format");
  if (!maxp.Has(maxp.begin, 6)) return fail("maxp is cut short");
  const int numGlyphs = maxp.U16(maxp.begin + 4);
  if (numGlyphs < 1) return fail("no glyphs");
  if (!hhea.Has(hhea.begin, 36)) return fail("hhea is cut short");
  const uint32_t longMetrics = hhea.U16(hhea.begin + 34);
  if (longMetrics < 1) return fail("no horizontal metrics");
  // The first longMetrics glyphs take 4 bytes each and the rest 2. With 100 glyphs and 40 long
  // metrics that is 160 + 120 = 280 bytes.
  uint64_t metricBytes = longMetrics >= static_cast<uint32_t>(numGlyphs) ? 4ull * numGlyphs
                                                                          : 4ull * longMetrics + 2ull * (numGlyphs - longMetrics);
  if (!hmtx.Has(hmtx.begin, metricBytes)) return fail("hmtx is cut short");
  // One entry more than there are glyphs, since a glyph ends where the next begins: 10 glyphs in
  // the short form need 22 bytes.
  if (!loca.Has(loca.begin, (locFormat ? 4ull : 2ull) * (static_cast<uint64_t>(numGlyphs) + 1))) return fail("loca is cut short");

  Checker c;
  c.file = file;
  c.glyf = glyf;
  c.loca = loca;
  c.numGlyphs = numGlyphs;
  c.longLoca = locFormat == 1;
  c.glyphs.resize(static_cast<size_t>(numGlyphs));
  for (int g = 0; g < numGlyphs; ++g)
    if (!c.Visit(g, 0)) return fail("glyph " + std::to_string(g) + " is damaged");

  std::string why;
  // Runs after the glyph walk, so a font refused before this point leaves the buffer unchanged.
  if (!CheckCmap(data, cmap, why)) return fail(why);

  int k = find("kern", kern), p = find("GPOS", gpos);
  // An absent table and one that runs past the end both leave the flag false, and the font is
  // still accepted.
  r.kernOk = k > 0 && CheckKern(kern);
  r.gposOk = p > 0 && CheckGpos(gpos);
  r.fontStart = static_cast<int>(start);
  r.numGlyphs = numGlyphs;
  r.ok = true;
  return r;
}
