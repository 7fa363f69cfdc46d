/*
 * Colour, easing and rotation helpers; LerpColor and Slerp clamp t to 0..1, so they stay between
 * their ends.
 */
#include "engine/math.h"

#include <limits>

Color32 Color32::From(const Color& c) {
  // Rounds to nearest: 0.5 becomes 127.5 and is stored as 128.
  auto q = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

Color LerpColor(const Color& a, const Color& b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float MoveTowards(float current, float target, float maxDelta) {
  // From 9.5 towards 10 by at most 1 returns 10, not 10.5.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

bool Approximately(float a, float b) {
  // The floor lets two zeros pass the strict comparison, where the relative part is 0.
  float tol = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                       std::numeric_limits<float>::denorm_min() * 8.0f);
  return std::fabs(b - a) < tol;
}

Quat AngleAxis(float degrees, const Vec3& axis) {
  float len = glm::length(axis);
  // A zero axis has no direction, and dividing by len would give NaN.
  if (len <= 0.0f) return Identity();
  return glm::angleAxis(degrees * kDeg2Rad, axis / len);
}

Quat Euler(float x, float y, float z) {
  // z first, then x, then y: q = qy * qx * qz.
  return AngleAxis(y, {0, 1, 0}) * AngleAxis(x, {1, 0, 0}) * AngleAxis(z, {0, 0, 1});
}

Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::normalize(glm::slerp(a, b, Clamp01(t))); }

Vec3 Rotate(const Quat& q, const Vec3& v) { return q * v; }

Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s) {
  Mat4 m = glm::mat4_cast(r);
  // Scaling the rotation's columns makes scale act before rotation.
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = Vec4(t, 1.0f);
  return m;
}
