/*
 * Lays labels out in their own plane, keeps those layouts between frames and turns the visible
 * ones into world-space quads. A frame goes Begin, Add for each label, Build, then End. Add queues
 * pointers into the layout cache and to the mesh itself, so meshes must live until Build and no
 * cache entry may be erased before it; End does the erasing afterwards. Glyph coordinates hold
 * only for one state of the font's atlas, which the rebuild count tracks.
 */
#include "platform/gl/text_batch.h"

#include <algorithm>

#include "platform/gl/renderer.h"

namespace {
// Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128. The clamp keeps brighter colours from
// overflowing the byte.
uint8_t ToByte(float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); }
}  // namespace

void TextBatch::Begin() {
  pending_.clear();
  runs_.clear();
  ++frame_;
}

// A fresh cache entry has no font, so it fails the first test and gets laid out. Every field
// LayOut reads from the mesh must be compared here, or a change to it would go unnoticed.
bool TextBatch::Current(const TextMesh& tm, const Layout& l) const {
  return l.font == tm.font && l.rebuilds == tm.font->rebuilds() && l.fontSize == tm.fontSize &&
         l.characterSize == tm.characterSize && l.lineSpacing == tm.lineSpacing && l.anchor == tm.anchor &&
         l.alignment == tm.alignment && l.text == tm.text;
}

// Walks the text twice, first to measure the lines and then to place the glyphs. Both walks must
// skip, kern and advance alike, or the alignment would not fit the quads.
void TextBatch::LayOut(const TextMesh& tm, Layout& out) {
  Font* font = tm.font;
  const int px = std::max(tm.fontSize, 1);
  font->RequestCharacters(tm.text, px, false);
  out.text = tm.text;
  out.font = font;
  out.fontSize = tm.fontSize;
  out.characterSize = tm.characterSize;
  out.lineSpacing = tm.lineSpacing;
  out.anchor = tm.anchor;
  out.alignment = tm.alignment;
  // Read after the request above, which may itself rebuild the atlas.
  out.rebuilds = font->rebuilds();
  out.quads.clear();

  const float ascent = font->Ascent(px);
  const float descent = font->Descent(px);
  const float lineStep = font->LineHeight(px) * tm.lineSpacing;
  // First pass: the width of every line, for the alignment.
  float lineWidths[64];
  int lines = 0;
  {
    float pen = 0;
    uint32_t prev = 0;
    for (size_t i = 0; i < tm.text.size();) {
      uint32_t cp = Font::NextCodepoint(tm.text, i);
      if (cp == '\n') {
        // Widths are kept for the first 64 lines; later lines are still counted for the block's
        // height.
        if (lines < 64) lineWidths[lines] = pen;
        ++lines;
        pen = 0;
        prev = 0;
        continue;
      }
      Font::Glyph g;
      // A character without a glyph takes no room and leaves prev alone, so its neighbours are
      // kerned as a pair.
      if (!font->GetGlyph(cp, px, false, g)) continue;
      if (prev) pen += font->Kerning(prev, cp, px, false);
      pen += g.advance;
      prev = cp;
    }
    if (lines < 64) lineWidths[lines] = pen;
    ++lines;
  }
  float blockWidth = 0;
  for (int l = 0; l < std::min(lines, 64); ++l) blockWidth = std::max(blockWidth, lineWidths[l]);
  const float blockHeight = ascent - descent + static_cast<float>(lines - 1) * lineStep;

  float ax = 0, ay = 0;  // the block's top-left corner, relative to the node's origin
  switch (tm.anchor) {
    case TextAnchor::UpperLeft: case TextAnchor::MiddleLeft: case TextAnchor::LowerLeft: ax = 0; break;
    case TextAnchor::UpperCenter: case TextAnchor::MiddleCenter: case TextAnchor::LowerCenter: ax = -blockWidth * 0.5f; break;
    default: ax = -blockWidth; break;
  }
  switch (tm.anchor) {
    case TextAnchor::UpperLeft: case TextAnchor::UpperCenter: case TextAnchor::UpperRight: ay = 0; break;
    case TextAnchor::MiddleLeft: case TextAnchor::MiddleCenter: case TextAnchor::MiddleRight: ay = blockHeight * 0.5f; break;
    // With y up, the top edge has to lie a whole block height above the origin for the text to
    // stand on it.
    default: ay = blockHeight; break;
  }

  const float scale = tm.characterSize * 0.1f;  // world units per pixel
  Vec2 mn(1e30f), mx(-1e30f);
  int line = 0;
  // Alignment moves a line within the block, on top of the anchor's shift of the whole block. In a
  // block 100 wide, a line of 60 starts 20 further right when centred and 40 when right-aligned.
  auto lineStart = [&](int l) {
    float w = l < 64 ? lineWidths[l] : 0.0f;
    float x = ax;
    if (tm.alignment == TextAlignment::Center) x += (blockWidth - w) * 0.5f;
    else if (tm.alignment == TextAlignment::Right) x += blockWidth - w;
    return x;
  };
  float pen = lineStart(0);
  float baseline = ay - ascent;
  uint32_t prev = 0;
  for (size_t i = 0; i < tm.text.size();) {
    uint32_t cp = Font::NextCodepoint(tm.text, i);
    if (cp == '\n') {
      ++line;
      pen = lineStart(line);
      baseline -= lineStep;
      prev = 0;
      continue;
    }
    Font::Glyph g;
    if (!font->GetGlyph(cp, px, false, g)) continue;
    if (prev) pen += font->Kerning(prev, cp, px, false);
    prev = cp;
    // A glyph without area, such as a space, gets no quad but still moves the pen.
    if (g.size.x > 0 && g.size.y > 0) {
      Quad q;
      q.min = Vec2(pen + g.offset.x, baseline + g.offset.y) * scale;
      q.max = q.min + g.size * scale;
      q.uvMin = g.uvMin;
      q.uvMax = g.uvMax;
      mn = glm::min(mn, q.min);
      mx = glm::max(mx, q.max);
      out.quads.push_back(q);
    }
    pen += g.advance;
  }
  // Without quads the bounds would keep their inverted starting values.
  if (out.quads.empty()) mn = mx = Vec2(0.0f);
  out.min = mn;
  out.max = mx;
}

void TextBatch::Add(const TextMesh& tm, const Mat4& world, const gl::Frustum& view, RenderStats& stats,
                    const gl::FadeVolume* fade, float groupFade) {
  if (!tm.font || tm.text.empty() || !tm.font->texture()) return;
  // The map's entries stay where they are when it grows, so the pointers queued below survive
  // later insertions.
  Layout& l = cache_[&tm];
  if (!Current(tm, l)) LayOut(tm, l);
  l.lastSeen = frame_;
  if (l.quads.empty()) return;
  Vec3 c, e;
  Vec2 mid = (l.min + l.max) * 0.5f, half = (l.max - l.min) * 0.5f;
  // The label is flat; the small half depth gives its box some thickness.
  gl::WorldBox(world, Vec3(mid, 0.0f), Vec3(half, 0.01f), c, e);
  if (!view.Visible(c, e)) return;
  Color col = tm.color;
  bool fog = true;
  if (tm.material) {
    col = col * tm.material->color;
    fog = tm.material->fog;
  }
  if (fade) {
    // The label's box is thin; the object it is written on is about as large as the label.
    float f = std::max(groupFade, fade->Amount(c, glm::max(e, Vec3(glm::max(e.x, glm::max(e.y, e.z))))));
    col.a *= 1.0f - f;
    // About one step of an 8-bit alpha, too faint to be worth drawing.
    if (col.a <= 0.004f) return;
  }
  pending_.push_back({&l, &tm, world, Color32{ToByte(col.r), ToByte(col.g), ToByte(col.b), ToByte(col.a)}, fog});
  ++stats.textLabels;
}

void TextBatch::Build(std::vector<gl::SpriteVertex>& out) {
  // A label laid out earlier this frame may have lost its atlas coordinates to a later one's
  // new characters: lay those out again (their characters are all in by now).
  for (auto& p : pending_)
    if (p.layout->rebuilds != p.layout->font->rebuilds()) LayOut(*p.mesh, *p.layout);
  // Labels sharing an atlas and a fog setting must be neighbours, because a new run starts
  // whenever either changes.
  std::sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
    const Texture* ta = a.layout->font->texture();
    const Texture* tb = b.layout->font->texture();
    if (ta != tb) return ta < tb;
    return a.fog < b.fog;
  });
  for (auto& p : pending_) {
    const Texture* atlas = p.layout->font->texture();
    if (runs_.empty() || runs_.back().atlas != atlas || runs_.back().fog != p.fog)
      runs_.push_back({atlas, p.fog, static_cast<int>(out.size() / 4), 0});
    const Mat4& m = p.world;
    for (const Quad& q : p.layout->quads) {
      auto at = [&](float x, float y) { return Vec3(m * Vec4(x, y, 0.0f, 1.0f)); };
      // Clockwise seen from the label's reading side (-z), like every front face.
      out.push_back({at(q.min.x, q.min.y), {q.uvMin.x, q.uvMin.y}, p.color});
      out.push_back({at(q.min.x, q.max.y), {q.uvMin.x, q.uvMax.y}, p.color});
      out.push_back({at(q.max.x, q.max.y), {q.uvMax.x, q.uvMax.y}, p.color});
      out.push_back({at(q.max.x, q.min.y), {q.uvMax.x, q.uvMin.y}, p.color});
      ++runs_.back().quads;
    }
  }
}

void TextBatch::End() {
  // Forget labels not seen for a while (destroyed, or long inactive).
  if (frame_ % 300 != 0) return;
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (frame_ - it->second.lastSeen > 300) it = cache_.erase(it);
    else ++it;
  }
}
