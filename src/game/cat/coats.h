#pragma once
// The cat's coats: colourways and patterns of its own materials (the rig never changes), each
// earned when the lifetime tokens of the save record reach its price. The first is the coat
// the cat is built with and costs nothing; the last takes a few hours of play.
//
// Coats are looks only, kept as data: a coat names the colours of the fur (its ground and its
// marks, in one of a few patterns) and of the cat's other materials, and the wardrobe feeds
// them to those materials. The choice is kept under a preferences key of its own, beside the
// save record and never inside it.
#include <array>
#include <cstdint>
#include <string>

#include "engine/math.h"

enum class CoatPattern : uint8_t { Tabby, Solid, Spots, Patches, Bands, Circuit };

struct CoatLook {
  CoatPattern pattern = CoatPattern::Tabby;
  Color fur, marks;  // the fur's ground and its pattern
  Color cream;       // muzzle, chest and socks
  Color dark;        // ears, tail tip and whiskers
  Color eye, eyeGlow;
  Color nose;
};

struct Coat {
  const char* ru;
  const char* en;
  int32_t tokens;  // lifetime tokens that unlock it
  // The first coat is the cat as the scene builds it; its look here is not used.
  CoatLook look;
};

constexpr int kCoatCount = 9;
const std::array<Coat, kCoatCount>& Coats();

// Whether a record with this many lifetime tokens has earned the coat.
bool CoatUnlocked(int coat, int32_t totalBatteries);
// Tokens still to collect for it; 0 once earned.
int32_t CoatTokensToGo(int coat, int32_t totalBatteries);
// The coat's name in the current language.
const char* CoatName(int coat);
// The line under a coat not yet earned, in the current language: "{0}" is the tokens to go.
const char* CoatToGoFormat();

// The kept choice, under its own key: {"coat":N}.
struct CoatChoice {
  static constexpr const char* PrefsKey = "nimbo_coat";
  // The coat kept; the first one when there is none, when it does not read, or when it names
  // no coat.
  static int Load();
  // Keeps the choice (the store is written only when it changes).
  static void Save(int coat);
  static std::string ToJson(int coat);
  static int FromJson(const std::string& text);
};
