/*
 * Supplies pseudo-random draws and a repeatable 2D gradient noise. The integer and float draws all
 * go through Next, which advances the one shared state s, so a result depends on the seed and on
 * how many draws came before it. Seed overwrites that state and restarts the sequence. PerlinNoise
 * reads just the constant table kPerm, so it neither uses nor disturbs the draws.
 */
#include "engine/random.h"

#include <cmath>

namespace {
// xoshiro128** : small, fast and good enough for gameplay draws.
uint32_t s[4] = {0x243F6A88u, 0x85A308D3u, 0x13198A2Eu, 0x03707344u};

// k must stay within 1 to 31, because shifting a 32-bit value by 32 is undefined; the callers pass
// 7 and 11.
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

uint32_t Next() {
  uint32_t result = Rotl(s[1] * 5, 7) * 9;
  uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

// Advances x through the reference, so repeated calls on the same variable give successive
// outputs.
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void Random::Seed(uint64_t seed) {
  uint64_t x = seed;
  for (int i = 0; i < 4; i += 2) {
    uint64_t v = SplitMix(x);
    s[i] = static_cast<uint32_t>(v);
    s[i + 1] = static_cast<uint32_t>(v >> 32);
  }
  // A state of four zeros would stay zero through every shift, xor and rotation in Next, and each
  // draw would be 0.
  if ((s[0] | s[1] | s[2] | s[3]) == 0) s[0] = 1;
}

int Random::Range(int minInclusive, int maxExclusive) {
  // An empty range returns before Next, so it does not move the sequence on.
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened before subtracting, since the distance between two ints can exceed an int.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Scales the draw as a fraction of 2^32: with a span of 10, 0x80000000 gives offset 5 and
  // 0xFFFFFFFF gives 9, so the upper bound is never reached.
  return static_cast<int>(minInclusive + static_cast<int64_t>((static_cast<uint64_t>(Next()) * span) >> 32));
}

float Random::value() {
  // 24 bits over [0, 2^24] so that both 0 and 1 can come out.
  uint32_t v = Next() % 16777217u;
  return static_cast<float>(v) / 16777216.0f;
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

namespace {
const int kPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The mask wraps negative cells too (-1 becomes 255), so the noise repeats every 256 units along
// both axes.
int P(int i) { return kPerm[i & 255]; }
float LerpF(float a, float b, float t) { return a + (b - a) * t; }
// Runs from 0 to 1 with zero slope at both ends, which hides the borders between cells.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
float Grad(int h, float x, float y) {
  switch (h & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}
}  // namespace

float PerlinNoise(float x, float y) {
  // Floor, not truncation, keeps the fractions non-negative: -0.25 lies in cell -1 at 0.75.
  float fx = std::floor(x), fy = std::floor(y);
  int xi = static_cast<int>(fx), yi = static_cast<int>(fy);
  float xf = x - fx, yf = y - fy;
  float u = Fade(xf), v = Fade(yf);
  int aa = P(P(xi) + yi), ab = P(P(xi) + yi + 1), ba = P(P(xi + 1) + yi), bb = P(P(xi + 1) + yi + 1);
  float x1 = LerpF(Grad(aa, xf, yf), Grad(ba, xf - 1, yf), u);
  float x2 = LerpF(Grad(ab, xf, yf - 1), Grad(bb, xf - 1, yf - 1), u);
  float n = LerpF(x1, x2, v);  // about -1..1
  // At whole coordinates n is 0, so the result there is exactly 0.5.
  float r = (n + 1.0f) * 0.5f;
  return r < 0 ? 0 : (r > 1 ? 1 : r);
}
