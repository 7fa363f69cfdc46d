/*
 * Sends a texture's base image, then every smaller level from one tightly packed buffer, which is
 * rebuilt first when its version or size no longer matches.
 */
#include "platform/gl/mipmaps.h"

#include <algorithm>

namespace gl {

void UploadWithMipmaps(const Texture& t) {
  int w = t.width, h = t.height;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels.data());
  if (t.mipChainVersion != t.version || t.mipChain.size() != Texture::MipChainBytes(w, h))
    t.BuildMipChain();
  const uint8_t* level = t.mipChain.data();
  // Sides halve down to 1 separately: 4x1 gives 2x1, then 1x1.
  for (int i = 1; w > 1 || h > 1; ++i) {
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
    glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
    level += static_cast<size_t>(w) * h * 4;
  }
}

}  // namespace gl
