#pragma once
// Uploads an RGBA8 texture with its whole mipmap chain made on the CPU. glGenerateMipmap would
// do the same box filter, but a software GL compiles a blit program for it on first use (tens
// of milliseconds on the way to the first frame, once more for sizes that are no power of
// two). The chain is the texture's own when its painter made it beforehand
// (Texture::BuildMipChain), else it is made here.
#include <GLES3/gl3.h>

#include "engine/render.h"

namespace gl {

// glTexImage2D of every level into the bound GL_TEXTURE_2D.
void UploadWithMipmaps(const Texture& t);

}  // namespace gl
