// The icon the game paints of its own cat: a badge with clear corners, and the cat's fur and
// eyes in the middle at every size an icon theme asks for.
#include <gtest/gtest.h>

#include "scene/app_icon.h"
#include "world.h"

TEST(AppIcon, ABadgeWithTheCatAtEverySize) {
  ResetGlobals();
  for (int size : kAppIconSizes) {
    std::vector<uint8_t> px = PaintAppIcon(size);
    ASSERT_EQ(px.size(), static_cast<size_t>(size) * size * 4);
    auto at = [&](int x, int y) { return &px[(static_cast<size_t>(y) * size + x) * 4]; };
    EXPECT_EQ(at(0, 0)[3], 0) << size << ": the corners are clear";
    EXPECT_EQ(at(size - 1, size - 1)[3], 0) << size;
    EXPECT_EQ(at(size / 2, size / 2)[3], 255) << size << ": the middle is painted";
    int fur = 0, eye = 0;
    for (int i = 0; i < size * size; ++i) {
      const uint8_t* p = &px[static_cast<size_t>(i) * 4];
      if (p[3] < 255) continue;
      fur += p[0] > 170 && p[1] > 70 && p[1] < 170 && p[2] < 110;
      eye += p[1] > 170 && p[0] < 170 && p[2] < 150;
    }
    EXPECT_GE(fur, size * size / 10) << size << ": orange fur fills much of the badge";
    if (size >= 32) {
      EXPECT_GT(eye, 0) << size << ": green eyes";
    }
  }
  EXPECT_EQ(PaintAppIcon(48), PaintAppIcon(48)) << "the same icon every time";
}
