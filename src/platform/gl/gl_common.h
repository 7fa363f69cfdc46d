#pragma once
// Small pieces the renderer's passes share.
#include "platform/math.h"

namespace gl {

// A world-space sprite corner: text glyphs and particles are transformed on the CPU and
// streamed, so all of a frame's labels go out in one draw.
struct SpriteVertex {
  Vec3 pos;
  Vec2 uv;
  Color32 color;
};
static_assert(sizeof(SpriteVertex) == 24);

// Six planes (a, b, c, d) with the inside where a x + b y + c z + d >= 0.
struct Frustum {
  Vec4 planes[6];
  void From(const Mat4& m) {
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
  }
  // Whether a box (centre, half size) is at least partly inside.
  bool Visible(const Vec3& c, const Vec3& e) const {
    for (const Vec4& p : planes) {
      Vec3 n(p);
      if (glm::dot(n, c) + p.w + glm::dot(glm::abs(n), e) < 0) return false;
    }
    return true;
  }
};

// Local bounds under a matrix, as a world-space box (centre, half size).
inline void WorldBox(const Mat4& m, const Vec3& center, const Vec3& extents, Vec3& c, Vec3& e) {
  c = Vec3(m * Vec4(center, 1.0f));
  e = glm::abs(Vec3(m[0])) * extents.x + glm::abs(Vec3(m[1])) * extents.y + glm::abs(Vec3(m[2])) * extents.z;
}

}  // namespace gl
