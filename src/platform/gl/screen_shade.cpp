#include "platform/gl/screen_shade.h"

#include <algorithm>
#include <cmath>

#include "engine/render.h"
#include "platform/gl/program.h"

void gl::ScreenShade::Create() {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(0));
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
  glBindVertexArray(0);
}

void gl::ScreenShade::Destroy() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  Forget();
}

void gl::ScreenShade::Forget() {
  vao_ = vbo_ = 0;
  cap_ = 0;
  count_ = 0;
}

void gl::ScreenShade::Strip(float y0, float y1, Shade s0, Shade s1) {
  if (y1 <= y0) return;
  const float a = 1.0f - 2.0f * y0 / height_, b = 1.0f - 2.0f * y1 / height_;
  const float v[6][6] = {{-1, a, s0.r, s0.g, s0.b, s0.w}, {1, a, s0.r, s0.g, s0.b, s0.w}, {1, b, s1.r, s1.g, s1.b, s1.w},
                         {-1, a, s0.r, s0.g, s0.b, s0.w}, {1, b, s1.r, s1.g, s1.b, s1.w}, {-1, b, s1.r, s1.g, s1.b, s1.w}};
  vertices_.insert(vertices_.end(), &v[0][0], &v[0][0] + 36);
}

void gl::ScreenShade::Band(const GuiShade& sh) {
  const Texture& ramp = *sh.ramp;
  const int n = ramp.height;
  const uint8_t* px = ramp.pixels.data();
  const float span = sh.bottom - sh.top, dv = sh.vBottom - sh.vTop;
  const float ca = sh.tint.a / 255.0f;
  const float cr = px[0] / 255.0f * sh.tint.r / 255.0f, cg = px[1] / 255.0f * sh.tint.g / 255.0f,
              cb = px[2] / 255.0f * sh.tint.b / 255.0f;
  // The texel row (from 0, at its centre) that the quad's v reaches at pixel row y.
  const auto rowAt = [&](float y) { return (sh.vTop + (y - sh.top) / span * dv) * static_cast<float>(n) - 0.5f; };
  // What the quad would have made of a pixel at row y: the ramp's alpha, read bilinearly and
  // clamped at its ends, times the tint's, blends its colour in.
  const auto shadeAt = [&](float y) {
    const float s = rowAt(y);
    const float f = std::floor(s);
    const int j0 = std::clamp(static_cast<int>(f), 0, n - 1), j1 = std::clamp(static_cast<int>(f) + 1, 0, n - 1);
    const float t = s - f;
    const float alpha = (px[j0 * 4 + 3] * (1.0f - t) + px[j1 * 4 + 3] * t) / 255.0f * ca;
    return Shade{cr * alpha, cg * alpha, cb * alpha, 1.0f - alpha};
  };
  const float top = std::clamp(sh.top, 0.0f, height_), bottom = std::clamp(sh.bottom, 0.0f, height_);
  if (bottom <= top) return;
  // Between the rows where the quad's v meets a texel's centre the shade is linear.
  rows_.clear();
  rows_.push_back(top);
  if (dv != 0.0f) {
    const float s0 = rowAt(top), s1 = rowAt(bottom);
    const int k0 = std::max(0, static_cast<int>(std::ceil(std::min(s0, s1))));
    const int k1 = std::min(n - 1, static_cast<int>(std::floor(std::max(s0, s1))));
    for (int k = k0; k <= k1; ++k) {
      const float y = sh.top + ((static_cast<float>(k) + 0.5f) / static_cast<float>(n) - sh.vTop) / dv * span;
      if (y > top && y < bottom) rows_.push_back(y);
    }
  }
  rows_.push_back(bottom);
  std::sort(rows_.begin(), rows_.end());
  // Each strip costs the rasteriser a triangle pair across the whole picture: neighbours that
  // a straight line joins to within half a colour step are one strip.
  constexpr float kTolerance = 0.5f / 255.0f;
  const auto off = [](const Shade& a, const Shade& b) {
    return std::max(std::max(std::fabs(a.r - b.r), std::fabs(a.g - b.g)), std::max(std::fabs(a.b - b.b), std::fabs(a.w - b.w)));
  };
  shades_.clear();
  for (float y : rows_) shades_.push_back(shadeAt(y));
  size_t from = 0;
  while (from + 1 < rows_.size()) {
    const Shade& s0 = shades_[from];
    size_t to = from + 1;
    while (to + 1 < rows_.size()) {
      const size_t next = to + 1;
      const Shade& s1 = shades_[next];
      bool straight = true;
      for (size_t k = from + 1; k < next && straight; ++k) {
        const float t = (rows_[k] - rows_[from]) / (rows_[next] - rows_[from]);
        const Shade line{s0.r + (s1.r - s0.r) * t, s0.g + (s1.g - s0.g) * t, s0.b + (s1.b - s0.b) * t, s0.w + (s1.w - s0.w) * t};
        straight = off(line, shades_[k]) <= kTolerance;
      }
      if (!straight) break;
      to = next;
    }
    Strip(rows_[from], rows_[to], s0, shades_[to]);
    from = to;
  }
}

void gl::ScreenShade::Build(const std::vector<GuiShade>* shades, int height) {
  order_.clear();
  if (shades)
    for (const GuiShade& s : *shades)
      if (s.ramp && s.ramp->height > 0) order_.push_back(&s);
  // A frame of play has no band: the triangle already in the buffer serves it again.
  if (order_.empty() && count_ == 3) return;
  height_ = static_cast<float>(std::max(height, 1));
  vertices_.clear();
  std::sort(order_.begin(), order_.end(), [](const GuiShade* a, const GuiShade* b) { return a->top < b->top; });
  const Shade none{0, 0, 0, 1};
  // First the one triangle that covers the target, shading nothing, as any full-screen pass;
  // then the strips, when there is a band.
  const float v[3][6] = {{-1, -1, 0, 0, 0, 1}, {3, -1, 0, 0, 0, 1}, {-1, 3, 0, 0, 0, 1}};
  vertices_.insert(vertices_.end(), &v[0][0], &v[0][0] + 18);
  float done = order_.empty() ? height_ : 0.0f;
  for (const GuiShade* s : order_) {
    const float top = std::clamp(s->top, done, height_);
    Strip(done, top, none, none);
    Band(*s);
    done = std::max(done, std::clamp(s->bottom, 0.0f, height_));
  }
  Strip(done, height_, none, none);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const size_t bytes = vertices_.size() * sizeof(float);
  // Orphaned, so the driver need not wait for the last frame's draws.
  if (bytes > cap_) cap_ = std::max(bytes, cap_ * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cap_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
  count_ = static_cast<GLsizei>(vertices_.size() / 6);
}

void gl::ScreenShade::Draw(RenderStats& stats, bool shaded) const {
  glBindVertexArray(vao_);
  if (shaded && count_ > 3) glDrawArrays(GL_TRIANGLES, 3, count_ - 3);
  else glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  ++stats.postDrawCalls;
}
