#pragma once
// The city's districts: at every commit milestone the street moves into another one, with its
// own lit windows, signs, billboards and sky. Which district a stretch of street belongs to
// follows from where it lies (a milestone's 500 lines each), never from the random stream, so
// a seeded run rolls the same street whatever it looks like.
#include <vector>

#include "engine/render.h"

// One district's materials; a missing one falls back to the street's own.
struct DistrictLook {
  Material* building = nullptr;  // the offices' facade
  Material* facadeB = nullptr;   // the flats' facade
  Material* code = nullptr;      // the sidewalk's code strips, first colour
  Material* code2 = nullptr;     // and second colour
  Material* frame = nullptr;     // the billboards' neon frame
  std::vector<Material*> ads;    // the billboards' designs
  Material* backdrop = nullptr;  // the sky and the skyline behind the city
};

// The lines from one district to the next: a milestone's.
constexpr float kDistrictLines = 500.0f;

// The district number at world z: 0 up to the first milestone (and behind the start), 1 up to
// the second, and so on without end; the looks repeat after as many as there are.
inline int DistrictAt(float z) { return z <= 0.0f ? 0 : static_cast<int>(z / kDistrictLines); }

// The look of district number `number` among `looks`, or nothing when there are none.
inline const DistrictLook* LookOf(const std::vector<DistrictLook>& looks, int number) {
  if (looks.empty()) return nullptr;
  const int n = static_cast<int>(looks.size());
  return &looks[static_cast<size_t>(((number % n) + n) % n)];
}
