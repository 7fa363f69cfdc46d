#pragma once
// The game's icon, made by the game itself: the cat's own rig, built as the scene builds it,
// with its head drawn from a little above and to the side, box by box in the cat's own
// materials, on a badge in the night street's colours.
#include <cstdint>
#include <vector>

// RGBA8 pixels of a size x size icon, top row first, with a transparent outside.
std::vector<uint8_t> PaintAppIcon(int size);

// The sizes an icon theme wants.
inline constexpr int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
