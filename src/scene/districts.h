#pragma once
// The city's districts, built beside the street's own materials: the first district wears
// those, each after it a set of its own over the same facade textures.
#include "scene/scene_assets.h"

namespace paint {
struct Lettering;
}

void BuildDistricts(SceneAssets& a, paint::Lettering& lettering, Texture* offices, Texture* flats);
