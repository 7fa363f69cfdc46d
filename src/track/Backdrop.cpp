// The panoramic band behind the city, and the world text that follows the label font's atlas.
#include "track/TrackSpawner.h"

void TrackSpawner::BuildBackdrop() {}
void TrackSpawner::SyncFontTexture() {}
void TrackSpawner::OnFontRebuilt(Font* f) {
  if (f && f == brandFont) SyncFontTexture();
}
