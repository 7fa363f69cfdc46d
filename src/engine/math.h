#pragma once
// Vector maths for the whole game. The world is left-handed (x right, y up, z along the run),
// but rotation matrices are the same numbers in either convention: a positive turn about y
// takes +z towards +x, a positive turn about z takes +x towards +y. Only winding and the
// projection care about handedness, and those live in the renderer.
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  Color operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
  Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  bool operator==(const Color& o) const = default;
  Vec4 v4() const { return {r, g, b, a}; }
};

// 8 bits per channel, rounded, as particles and vertex colours store them.
struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  static Color32 From(const Color& c);
  bool operator==(const Color32& o) const = default;
};

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
Color LerpColor(const Color& a, const Color& b, float t);
// Moves toward the target by at most maxDelta and stops exactly on it.
float MoveTowards(float current, float target, float maxDelta);
// The smoothing factor used everywhere: value += (goal - value) * ExpFactor(rate, dt).
inline float ExpFactor(float rate, float dt) { return Clamp01(1.0f - std::exp(-rate * dt)); }
// Float equality with a relative tolerance of 1e-6 of the larger magnitude, never tighter than
// eight times the smallest positive float.
bool Approximately(float a, float b);

// Rotations, angles in degrees. Euler applies z, then x, then y (roll, pitch, yaw).
Quat AngleAxis(float degrees, const Vec3& axis);
Quat Euler(float x, float y, float z);
inline Quat Euler(const Vec3& e) { return Euler(e.x, e.y, e.z); }
inline Quat Identity() { return Quat(1, 0, 0, 0); }
Quat Slerp(const Quat& a, const Quat& b, float t);
Vec3 Rotate(const Quat& q, const Vec3& v);

// A translation-rotation-scale matrix.
Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s);
inline Vec3 TransformPoint(const Mat4& m, const Vec3& p) { return Vec3(m * Vec4(p, 1.0f)); }
inline Vec3 TransformVector(const Mat4& m, const Vec3& v) { return Vec3(m * Vec4(v, 0.0f)); }

struct Bounds {
  Vec3 center{0};
  Vec3 extents{0};  // half size
  Vec3 Min() const { return center - extents; }
  Vec3 Max() const { return center + extents; }
  Vec3 Size() const { return extents * 2.0f; }
  static Bounds FromMinMax(const Vec3& mn, const Vec3& mx) { return {(mn + mx) * 0.5f, (mx - mn) * 0.5f}; }
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  bool operator==(const Rect& o) const = default;
};
