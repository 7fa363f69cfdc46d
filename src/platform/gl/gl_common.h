#pragma once
// Small pieces the renderer's passes share.
#include "engine/math.h"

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

// The near-camera fade: small objects near the lens, in the tube from the lens toward the
// camera's subject, or wholly between the lens and the subject's plane dissolve. Amount() is
// how far, from 0 (out of the way) toward 1.
struct FadeVolume {
  Vec3 eye{0.0f}, axis{0, 0, 1};
  float len = 0, radius = 0, nearR = 0;
  // The subject itself (the cat, its tail toward the lens) never dissolves.
  Vec3 subject{0.0f};
  float keep = 0;
  // The share of the picture at which a box wholly between the lens and the subject is gone
  // (0: no such limit), with the view's tan(half vertical field) and aspect ratio.
  float cover = 0, tanHalf = 0.577f, aspect = 1.0f;
  bool on() const { return nearR > 0 || (len > 0 && radius > 0); }
  // Objects up to this half size may dissolve; a street or a block of houses around the
  // camera never does.
  static constexpr float kMaxExtent = 2.5f;
  static float BoxDistance(const Vec3& p, const Vec3& c, const Vec3& e) {
    return glm::length(glm::max(glm::abs(p - c) - e, Vec3(0.0f)));
  }
  // About how much of the picture a box covers, 0 to 1 (1 once the lens is at or inside it).
  float ScreenShare(const Vec3& c, const Vec3& e) const {
    float hi = glm::max(e.x, glm::max(e.y, e.z)), lo = glm::min(e.x, glm::min(e.y, e.z));
    float mid = e.x + e.y + e.z - hi - lo;
    float d = BoxDistance(eye, c, e);
    float view = d * d * tanHalf * tanHalf * aspect;
    return view <= hi * mid ? 1.0f : hi * mid / view;
  }
  // `group`: a whole object the game marked as one (an obstacle): it may dissolve even
  // where it touches the subject, once it stands between the subject and the lens.
  float Amount(const Vec3& c, const Vec3& e, bool group = false) const {
    if (glm::max(e.x, glm::max(e.y, e.z)) > kMaxExtent) return 0.0f;
    if (!group && keep > 0 && BoxDistance(subject, c, e) < keep) return 0.0f;
    float amount = 0.0f;
    if (nearR > 0) {
      float d = BoxDistance(eye, c, e);
      // Gone in the inner half of the ball, fading in toward its edge.
      if (d < nearR) amount = glm::min(1.0f, 1.6f * (1.0f - d / nearR));
    }
    if (len > 0 && radius > 0) {
      // Whatever lies wholly between the lens and the subject's plane has been passed (a BUG
      // in the next lane, a token the cat missed): it dissolves as it nears the lens.
      float farAlong = glm::dot(c - eye, axis) + glm::dot(glm::abs(axis), e);
      if (farAlong < len) {
        amount = glm::max(amount, glm::min(0.9f, 1.8f * (len - farAlong) / len));
        // Near the lens such a box looks large: it starts to dissolve when it would cover a
        // third of `cover` of the picture and is gone at `cover` (its largest face, seen
        // from its nearest point, against the view's area), easing in over its first unit
        // past the subject's plane.
        if (cover > 0) {
          float big = glm::clamp(1.5f * (ScreenShare(c, e) / cover - 1.0f / 3.0f), 0.0f, 1.0f);
          amount = glm::max(amount, big * glm::min(1.0f, len - farAlong));
        }
      }
      // The distance from the box to the tube's axis is convex along the axis: a few steps
      // of ternary search find its least, the nearest to the lens where the axis runs
      // through the box (a BUG just behind the cat hides it and goes).
      float lo = 0.0f, hi = len;
      for (int i = 0; i < 14; ++i) {
        float a = lo + (hi - lo) / 3.0f, b = hi - (hi - lo) / 3.0f;
        if (BoxDistance(eye + axis * a, c, e) <= BoxDistance(eye + axis * b, c, e)) hi = b;
        else lo = a;
      }
      float t = 0.5f * (lo + hi);
      float d = BoxDistance(eye + axis * t, c, e);
      if (d < radius) {
        // Deep in the tube it almost goes; toward the subject's end it eases back in.
        float along = glm::clamp((len - t) / 0.6f, 0.0f, 1.0f);
        amount = glm::max(amount, 0.9f * (1.0f - d / radius) * along);
      }
    }
    return glm::clamp(amount, 0.0f, 1.0f);
  }
};

}  // namespace gl
