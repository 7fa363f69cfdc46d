#pragma once
// Uploads an RGBA8 image with its whole mipmap chain made on the CPU. glGenerateMipmap would
// do the same box filter, but a software GL compiles a blit program for it on first use (tens
// of milliseconds on the way to the first frame, once more for sizes that are no power of
// two); averaging a few small painted textures here costs well under a millisecond.
#include <GLES3/gl3.h>

#include <cstdint>
#include <vector>

namespace gl {

// Each level halves the one above (rounding down, never below 1), each texel the average of
// the 2x2 (or, at an odd edge, 1x2 / 2x1 / 3-wide) block under it, rounded to nearest.
void MipLevel(const uint8_t* src, int w, int h, std::vector<uint8_t>& dst, int& dw, int& dh);

// glTexImage2D of every level into the bound GL_TEXTURE_2D.
void UploadWithMipmaps(const uint8_t* rgba, int w, int h);

}  // namespace gl
