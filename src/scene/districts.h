#pragma once
// The city's districts, built beside the street's own materials: the first district wears
// those, each after it a set of its own over the same facade textures.
#include "scene/scene_assets.h"

namespace paint {
struct Lettering;
}

// The first district's sky is painted now; every later district's materials are made now and
// their textures painted by jobs added to `a.paintLater` (a run reaches the second district a
// minute in, long after they have run).
void BuildDistricts(SceneAssets& a, const std::shared_ptr<paint::Lettering>& lettering, Texture* offices,
                    Texture* flats);
