#include "platform/gl/mipmaps.h"

#include <algorithm>

namespace gl {

void MipLevel(const uint8_t* src, int w, int h, std::vector<uint8_t>& dst, int& dw, int& dh) {
  dw = std::max(1, w / 2);
  dh = std::max(1, h / 2);
  dst.resize(static_cast<size_t>(dw) * dh * 4);
  // The source texels a destination texel covers: two, or three at an odd last column/row,
  // so that no source texel is left out.
  auto span = [](int i, int n, int dn, int& a, int& b) {
    a = n == 1 ? 0 : 2 * i;
    b = n == 1 ? 0 : (i == dn - 1 ? n - 1 : 2 * i + 1);
  };
  for (int y = 0; y < dh; ++y) {
    int y0, y1;
    span(y, h, dh, y0, y1);
    for (int x = 0; x < dw; ++x) {
      int x0, x1;
      span(x, w, dw, x0, x1);
      unsigned sum[4] = {0, 0, 0, 0};
      unsigned n = 0;
      for (int sy = y0; sy <= y1; ++sy)
        for (int sx = x0; sx <= x1; ++sx, ++n) {
          const uint8_t* p = src + (static_cast<size_t>(sy) * w + sx) * 4;
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      uint8_t* d = dst.data() + (static_cast<size_t>(y) * dw + x) * 4;
      for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    }
  }
}

void UploadWithMipmaps(const uint8_t* rgba, int w, int h) {
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  std::vector<uint8_t> a, b;
  const uint8_t* src = rgba;
  for (int level = 1; w > 1 || h > 1; ++level) {
    int nw, nh;
    MipLevel(src, w, h, a, nw, nh);
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, a.data());
    a.swap(b);
    src = b.data();
    w = nw;
    h = nh;
  }
}

}  // namespace gl
