#pragma once
// The one global uniform generator. The game never seeds it; the command line may, so that
// headless runs replay exactly.
#include <cstdint>

struct Random {
  // An integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // A float in [min, max], both ends included.
  static float Range(float min, float max);
  // A float in [0, 1], both ends included.
  static float value();
  static void Seed(uint64_t seed);
};

// 2D Perlin noise in [0, 1].
float PerlinNoise(float x, float y);
