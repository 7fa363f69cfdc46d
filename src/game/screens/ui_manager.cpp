#include "game/screens/ui_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/audio.h"
#include "engine/host.h"
#include "engine/render.h"
#include "engine/time.h"
#include "game/cat/cat_wardrobe.h"
#include "game/cat/coats.h"
#include "game/cat/input_helper.h"
#include "game/rules/game_manager.h"
#include "game/screens/loc.h"
#include "game/sound/audio_fx.h"

namespace {
// Keys as strings made once, so drawing a screen builds no text.
const std::string kTitle = "title", kBrandLine = "brand", kStory = "story", kPlay = "play", kBest = "best";
const std::string kControlsTouch = "controls_touch", kControlsKeys = "controls_keys";
const std::string kEnergy = "energy", kPaused = "paused", kResume = "resume", kMenu = "menu";
const std::string kCrashed = "crashed", kDepleted = "depleted", kNewBest = "newbest", kRevive = "revive", kAgain = "again";
const std::string kStatTokens = "stat_tokens", kLoading = "loading";
const std::string kPauseGlyph = "II", kNoText;
const std::string kBrand = Loc::Brand;

constexpr Color kWhite = Color::White();
// The game-over panel's heights, with and without the revive button.
constexpr float kPanelTall = 610.0f, kPanelShort = 500.0f;
// Near the palette's ink, a little see-through so the world still shows as a dark glow.
constexpr Color kHalo = Color(0.01f, 0.015f, 0.05f, 0.88f);
constexpr Color kMenuGrey{0.7f, 0.74f, 0.85f, 1.0f};

Rect Offset(const Rect& r, float d) { return {r.x + d, r.y + d, r.width, r.height}; }
}  // namespace

// ---- Number texts ----------------------------------------------------------------------------

const std::string& UIManager::IntText::Get(int32_t v, std::string_view fmtKey) {
  bool lang = Loc::IsRu();
  if (value == v && key == fmtKey && ru == lang && !text.empty()) return text;
  key.assign(fmtKey);
  value = v;
  ru = lang;
  Loc::FormatTo(text, Loc::T(key), v);
  ++builds;
  return text;
}

// ---- Frame, hooks and dispatch ---------------------------------------------------------------

float UIManager::RefSize() {
  if (!Host::IsMobilePlatform()) return 720.0f;
  return Screen::height > Screen::width ? 540.0f : 640.0f;
}

void UIManager::Awake() {
  // Nothing to switch off: the GUI has no automatic layout pass, every call takes its rectangle.
}

void UIManager::Update() {
  GameManager* gm = GameManager::I;
  if (!subscribed && gm) {
    toast.reserve(128);
    for (Popup& p : popups) p.text.reserve(64);
    toastTicket = gm->OnToast.Subscribe([this](const std::string& t) { ShowToast(t); });
    popupTicket = gm->OnPopup.Subscribe([this](const std::string& t, Vec3 w) { ShowPopup(t, w); });
    subscribedTo = gm;
    subscribed = true;
  }
  if (!gm) return;
  float now = Time::unscaledTime();
  int score = gm->Score();
  if (score >= lastScore + 5) scorePopAt = now;
  lastScore = score;
  if (gm->Combo >= 2 && gm->Combo > lastCombo) comboPopAt = now;
  lastCombo = gm->Combo;
}

void UIManager::OnDestroy() {
  if (subscribed && GameManager::I && GameManager::I == subscribedTo) {
    GameManager::I->OnToast.Unsubscribe(toastTicket);
    GameManager::I->OnPopup.Unsubscribe(popupTicket);
  }
}

void UIManager::UpdateFrame() {
  float sw = static_cast<float>(Screen::width), sh = static_cast<float>(Screen::height);
  s = std::min(sw, sh) / RefSize();
  if (s <= 0.0f) s = 1.0f;
  Gui::matrix = glm::scale(Mat4(1.0f), Vec3(s, s, 1.0f));
  W = sw / s;
  H = sh / s;
  const Rect& a = Screen::safeArea;
  insetT = std::max(0.0f, sh - (a.y + a.height)) / s;
  insetB = std::max(0.0f, a.y) / s;
  insetL = std::max(0.0f, a.x) / s;
  insetR = std::max(0.0f, sw - (a.x + a.width)) / s;
}

int UIManager::WarmKey() { return Gui::PixelSize(100) * 2 + (Loc::IsRu() ? 1 : 0); }

// The texts that come and go during a run (toasts, popups, hints) bring new glyphs the first
// time they show. Rasterising them all whenever the language or the scale changes keeps a run's
// frames from doing it. That is tens of milliseconds, so it waits for the frame after the
// first and then goes a slice of the texts a frame while the menu is up; whatever is left when
// a run starts is done before that frame's texts (by a key) or the next frame's (by a tap).
void UIManager::WarmGlyphs(bool all) {
  Font* font = Gui::skin().font;
  if (!font) return;
  const int key = WarmKey();
  if (font != warmFont || key != warmKey) {
    warmFont = font;
    warmKey = key;
    warmStyle = 0;
    warmAt = 0;
    if (!all) return;
  }
  const GuiStyle* styles[kWarmStyles] = {&toastSt, &popupSt, &hintSt, &hudSt, &comboSt};
  const std::string& text = Loc::AllTexts();
  size_t budget = all ? text.size() * kWarmStyles : kWarmBytesPerFrame;
  while (warmStyle < kWarmStyles && budget > 0) {
    const GuiStyle& st = *styles[warmStyle];
    size_t end = std::min(text.size(), warmAt + budget);
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;  // whole characters
    const int px = Gui::PixelSize(st.fontSize);
    font->RequestCharacters(text.data() + warmAt, end - warmAt, px, st.bold);
    if (st.halo.a > 0.0f) font->RequestHalos(text.data() + warmAt, end - warmAt, px, st.bold);
    budget -= std::min(budget, end - warmAt);
    warmAt = end;
    if (warmAt >= text.size()) {
      warmAt = 0;
      ++warmStyle;
    }
  }
}

bool UIManager::RunGlyphsReady() const {
  return warmFont && warmFont == Gui::skin().font && warmKey == WarmKey() && warmStyle >= kWarmStyles;
}

void UIManager::OnGUI() {
  GameManager* gm = GameManager::I;
  if (!gm) return;
  GuiSkin& skin = Gui::skin();
  if (uiFont && skin.font != uiFont) skin.font = uiFont;
  EnsureStyles();
  UpdateFrame();
  if (gm->State == GameState::Dying && seenState != GameState::Dying) crashAt = Time::unscaledTime();
  seenState = gm->State;
  keys = ReadScreenKeys(gm->State);
  // Before any text of the frame is laid out: a glyph that grows the atlas moves the others,
  // and quads already made this frame would show the old places. Outside the menu, or when
  // the menu's key starts a run now, whatever is left goes at once.
  const bool menu = gm->State == GameState::Menu || gm->State == GameState::Loading;
  WarmGlyphs(!menu || (gm->State == GameState::Menu && keys.main));
  switch (gm->State) {
    case GameState::Loading:
      Gui::Label(Rect(0, 0, W, H), Loc::T(kLoading), textSt);
      break;
    case GameState::Menu:
      DrawMenu(*gm);
      break;
    case GameState::Playing:
      DrawHud(*gm, true);
      DrawHint(*gm);
      DrawPopups();
      DrawToast(*gm);
      break;
    case GameState::Paused:
      DrawHud(*gm, false);
      DrawPause(*gm);
      break;
    case GameState::Dying:
      DrawHud(*gm, false);
      DrawPopups();
      break;
    case GameState::GameOver:
      DrawGameOver(*gm);
      break;
  }
  Gui::Label(Rect(0, H - 44 - insetB, W - 18 - insetR, 36), kBrand, cornerSt);
}

// Pressed in the GUI pass, after the frame's movement, as a click is: a Space that starts a
// run from the menu is not also the run's first jump.
UIManager::ScreenKeys UIManager::ReadScreenKeys(GameState state) {
  ScreenKeys k;
  switch (state) {
    case GameState::Menu:
      // Nothing else to do on the menu, so the jump keys start a run too.
      k.main = InputHelper::ConfirmPressed() || InputHelper::JumpPressed();
      k.coat = InputHelper::NextCoatPressed() ? 1 : InputHelper::PrevCoatPressed() ? -1 : 0;
      break;
    case GameState::Paused:
      k.main = InputHelper::ConfirmPressed();
      k.second = !k.main && InputHelper::BackPressed();
      break;
    case GameState::GameOver:
      // The pause key is no key of this screen: Escape and P leave it as it is.
      if (Time::unscaledTime() - crashAt < kCrashKeyGuard) break;
      k.main = InputHelper::ConfirmPressed();
      k.second = !k.main && InputHelper::BackPressed();
      break;
    default:
      break;
  }
  return k;
}

void UIManager::EnsureStyles() {
  if (stylesBuilt) return;
  white = Texture::White();
  round = RoundTex(64, 22, 1.0f);
  gradient = GradientTex();
  soundOn = SpeakerTex(true);
  soundOff = SpeakerTex(false);
  btnNormal = RoundTex(64, 22, 0.88f);
  btnActive = RoundTex(64, 22, 0.7f);
  pill = RoundTex(32, 11, 1.0f);

  const GuiSkin& skin = Gui::skin();
  // Every text over the world wears a dark halo, so it reads whatever passes behind it: a
  // lit billboard, the moon, the cat. Buttons carry their own backgrounds and need none.
  GuiStyle label = skin.label;
  label.halo = kHalo;
  titleSt = label;
  titleSt.fontSize = 72;
  titleSt.bold = true;
  titleSt.alignment = TextAnchor::MiddleCenter;
  titleSt.wordWrap = true;
  titleSt.normal.textColor = Green;

  brandSt = titleSt;
  brandSt.fontSize = 34;
  brandSt.normal.textColor = Orange;

  textSt = label;
  textSt.fontSize = 30;
  textSt.alignment = TextAnchor::MiddleCenter;
  textSt.wordWrap = true;
  textSt.normal.textColor = kWhite;

  smallSt = textSt;
  smallSt.fontSize = 24;
  smallSt.normal.textColor = Color(0.78f, 0.82f, 0.92f, 1);

  hudSt = label;
  hudSt.fontSize = 30;
  hudSt.bold = true;
  hudSt.alignment = TextAnchor::MiddleLeft;
  hudSt.normal.textColor = kWhite;

  scoreSt = titleSt;
  scoreSt.fontSize = 54;
  scoreSt.normal.textColor = kWhite;

  comboSt = titleSt;
  comboSt.fontSize = 34;
  comboSt.normal.textColor = Gold;

  toastSt = titleSt;
  toastSt.fontSize = 42;
  toastSt.normal.textColor = Gold;

  hintSt = textSt;
  hintSt.fontSize = 30;
  hintSt.bold = true;

  popupSt = titleSt;
  popupSt.fontSize = 28;
  popupSt.normal.textColor = Color(1, 0.93f, 0.45f, 1);

  cornerSt = smallSt;
  cornerSt.bold = true;
  cornerSt.alignment = TextAnchor::LowerRight;
  cornerSt.normal.textColor = Color(1, 0.6f, 0.15f, 0.8f);
  // The corner brand is see-through itself; a full halo keeps it as dark around as the rest.
  cornerSt.halo.a = 1.0f;

  // The cat's tap area shows nothing of its own.
  tapSt = GuiStyle{};
  toGoSt = smallSt;
  toGoSt.bold = true;
  toGoSt.normal.textColor = Gold;
  panelSt = GuiStyle{};
  panelSt.normal.background = round;
  panelSt.border = RectOffset::All(24);

  pillSt = GuiStyle{};
  pillSt.normal.background = pill;
  pillSt.border = RectOffset::All(12);

  btnSt = skin.button;
  btnSt.fontSize = 34;
  btnSt.bold = true;
  btnSt.alignment = TextAnchor::MiddleCenter;
  btnSt.normal.textColor = btnSt.hover.textColor = btnSt.active.textColor = btnSt.focused.textColor = Ink;
  btnSt.normal.background = btnSt.focused.background = btnSt.onNormal.background = btnNormal;
  btnSt.hover.background = round;
  btnSt.active.background = btnActive;
  btnSt.border = RectOffset::All(24);

  iconBtnSt = btnSt;
  stylesBuilt = true;
}

// ---- Toasts and popups -------------------------------------------------------------------------

void UIManager::ShowToast(const std::string& text) {
  toast = text;
  toastAt = Time::unscaledTime();
}

void UIManager::ShowPopup(const std::string& text, Vec3 world) {
  Popup& p = popups[static_cast<size_t>(popupIdx)];
  p.text = text;
  p.world = world;
  p.at = Time::unscaledTime();
  popupIdx = (popupIdx + 1) % static_cast<int>(popups.size());
}

// ---- Menu -----------------------------------------------------------------------------------

void UIManager::DrawMenu(GameManager& gm) {
  float now = Time::unscaledTime();
  // Darken the top and the bottom; the middle of the street stays clear.
  Gui::color = Color(0, 0, 0, 0.75f);
  Gui::DrawTexture(Rect(0, 0, W, 0.42f * H), gradient);
  Gui::DrawTextureWithTexCoords(Rect(0, 0.58f * H, W, 0.42f * H), gradient, Rect(0, 1, 1, -1));
  Gui::color = kWhite;

  float y0 = 0.05f * H + 4.0f * std::sin(1.6f * now);
  Shadowed(Rect(20, y0, W - 40, 96), Loc::T(kTitle), titleSt, 4);
  Shadowed(Rect(20, y0 + 92, W - 40, 44), Loc::T(kBrandLine), brandSt, 2);
  Gui::Label(Rect(40, y0 + 142, W - 80, 70), Loc::T(kStory), smallSt);

  float yb = 0.66f * H;
  int best = gm.Data.best;
  if (best >= 1) Shadowed(Rect(0, yb - 52, W, 44), bestText.Get(best, kBest), textSt, 2);
  if (Button(Rect((W - 460) / 2, yb, 460, 100), Loc::T(kPlay), Green, 1.0f + 0.035f * std::sin(4.0f * now)) || keys.main) {
    keys = {};
    AudioFx::Play("click", 0.5f);
    gm.StartRun();
  }
  Gui::Label(Rect(40, yb + 118, W - 80, 70), Loc::T(Host::IsMobilePlatform() ? kControlsTouch : kControlsKeys), smallSt);
  // Before the sound toggle, which stays the screen's last button, as on the other screens.
  if (wardrobe) DrawCoatPicker();
  SoundButton(gm, Rect(W - 112 - insetR, insetT + 18, 92, 92));
}

UIManager::CoatPickerLayout UIManager::CoatPicker(float W, float H) {
  // The band: below the story at the title's lowest bob, above the best line's place (kept
  // free whether or not a best is shown).
  const float top = 0.05f * H + 4 + 142 + 70;
  const float bottom = 0.66f * H - 52;
  constexpr float kArrow = 72, kGap = 160, kNameW = 300;
  CoatPickerLayout l;
  l.name = Rect((W - kNameW) / 2, top + 4, kNameW, 40);
  l.toGo = Rect((W - kNameW) / 2, top + 44, kNameW, 30);
  // Level with the cat's body, and clear of the best line.
  float cy = std::min(0.56f * H, bottom - 8 - kArrow / 2);
  cy = std::max(cy, top + 4 + kArrow / 2);
  l.prev = Rect(W / 2 - kGap - kArrow, cy - kArrow / 2, kArrow, kArrow);
  l.next = Rect(W / 2 + kGap, cy - kArrow / 2, kArrow, kArrow);
  const float catTop = l.toGo.y + l.toGo.height + 4;
  l.cat = Rect(W / 2 - kGap + 10, catTop, 2 * (kGap - 10), std::max(0.0f, bottom - 4 - catTop));
  return l;
}

void UIManager::DrawCoatPicker() {
  const CoatPickerLayout l = CoatPicker(W, H);
  int step = keys.coat;
  if (Button(l.prev, "<", Cyan, 1.0f)) step = -1;
  if (Button(l.next, ">", Cyan, 1.0f)) step = 1;
  // The cat itself: a tap puts on the next coat.
  if (Gui::Button(l.cat, kNoText, tapSt)) step = 1;
  if (step != 0) {
    keys.coat = 0;
    AudioFx::Play("click", 0.5f);
    wardrobe->Step(step);
  }
  Shadowed(l.name, CoatName(wardrobe->shown), textSt, 2);
  if (wardrobe->ShownLocked()) {
    GameManager* gm = GameManager::I;
    int32_t total = gm ? gm->Data.totalBatteries : 0;
    Shadowed(l.toGo, coatToGoText.Get(CoatTokensToGo(wardrobe->shown, total), CoatToGoFormat()), toGoSt, 2);
  }
}

// ---- HUD, hint, toast, popups -----------------------------------------------------------------

void UIManager::DrawHud(GameManager& gm, bool interactive) {
  float now = Time::unscaledTime();
  float L = insetL, T = insetT;
  float b = std::min(0.36f * W, 360.0f);
  float x0 = L + 24, y0 = T + 22;
  Gui::backgroundColor = Color(0, 0, 0, 0.55f);
  Gui::Box(Rect(x0, y0, b, 34), kNoText, pillSt);

  float f = gm.maxEnergy > 0 ? Clamp01(gm.Energy / gm.maxEnergy) : 0.0f;
  float k = Clamp01((f - 0.15f) / (0.7f - 0.15f));
  // Weighted so that both ends are exact: red at k = 0, Green at k = 1.
  const Color red(1, 0.25f, 0.25f, 1);
  auto mix = [k](float a, float b) { return a * (1 - k) + b * k; };
  Color fill(mix(red.r, Green.r), mix(red.g, Green.g), mix(red.b, Green.b), mix(red.a, Green.a));
  if (gm.LowEnergy()) fill.a = 0.65f + 0.35f * std::sin(10.0f * now);
  if (f > 0.02f) {
    Gui::backgroundColor = fill;
    Gui::Box(Rect(x0 + 3, y0 + 3, std::max(24.0f, (b - 6) * f), 28), kNoText, pillSt);
  }
  Gui::backgroundColor = kWhite;
  Gui::Label(Rect(x0 + 14, y0, b, 34), Loc::T(kEnergy), hudSt);

  int d = static_cast<int>(std::floor(gm.Distance));
  Shadowed(Rect(L + 24, T + 64, 420, 40), distText.Get(d, "distance"), hudSt, 2);

  Gui::backgroundColor = Cyan;
  Gui::Box(Rect(L + 28, T + 112, 24, 24), kNoText, pillSt);
  Gui::backgroundColor = kWhite;
  Shadowed(Rect(L + 62, T + 104, 200, 40), tokensText.Get(gm.Batteries, "cells"), hudSt, 2);

  const std::string& score = scoreText.Get(gm.Score(), "{0}");
  ScaledShadowed(ScoreRect(score), score, scoreSt, Pop(scorePopAt, 0.18f, 0.12f));
  if (gm.Combo >= 2) {
    const std::string& combo = comboText.Get(gm.Combo, "combo");
    ScaledShadowed(ComboRect(combo, distText.text), combo, comboSt, Pop(comboPopAt, kComboPop, 0.2f));
  }

  if (interactive && Button(Rect(W - 112 - insetR, T + 18, 92, 92), kPauseGlyph, Orange, 1.0f)) gm.SetPaused(true);
}

// The score is centred across the width. On a narrow frame (a phone held upright) a long score
// would run into the energy bar: it then starts just right of the bar, and a score too long
// even for the room between the bar and the pause button shrinks into that room.
Rect UIManager::ScoreRect(const std::string& score) const {
  const Rect centred(0, insetT + 12, W, 64);
  const float pad = static_cast<float>(scoreSt.padding.left + scoreSt.padding.right);
  const float width = Gui::TextWidth(score, scoreSt) + pad;
  const float left = insetL + 24 + std::min(0.36f * W, 360.0f) + kHudGap;
  const float right = W - 112 - insetR - kHudGap;
  if ((W - width) / 2 >= left) return centred;
  return Rect(left, centred.y, std::max(0.0f, std::min(width + 1, right - left)), centred.height);
}

// The combo line sits under the score, centred. Where the distance line reaches under it (a
// narrow frame, the centred line taken at its full pop), it goes below the token count
// instead, so the two never cross.
Rect UIManager::ComboRect(const std::string& combo, const std::string& distance) const {
  const float T = insetT;
  const float distRight = insetL + 24 + static_cast<float>(hudSt.padding.left) + Gui::TextWidth(distance, hudSt);
  const float comboHalf = 0.5f * (1.0f + kComboPop) * Gui::TextWidth(combo, comboSt);
  if (W / 2 - comboHalf >= distRight + kHudGap) return Rect(0, T + 72, W, 44);
  return Rect(0, T + 144, W, 44);
}

void UIManager::DrawHint(GameManager& gm) {
  std::string_view h = gm.HintKey();
  if (h.empty()) return;
  // The platform variant is looked up when the hint changes, not every frame.
  if (hintKey != h) {
    hintKey.assign(h);
    hintResolved.assign(h);
    hintResolved += Host::IsMobilePlatform() ? "_touch" : "_keys";
    if (!Loc::Has(hintResolved)) hintResolved = hintKey;
  }
  float now = Time::unscaledTime();
  float w = std::min(W - 40, 700.0f);
  float x = (W - w) / 2;
  float y = H - 124 - insetB + 3.0f * std::sin(3.0f * now);
  Gui::backgroundColor = Color(0.02f, 0.03f, 0.08f, 0.82f);
  Gui::Box(Rect(x, y, w, 92), kNoText, panelSt);
  Gui::backgroundColor = kWhite;
  Gui::Label(Rect(x + 16, y, w - 32, 92), Loc::T(hintResolved), hintSt);
}

void UIManager::DrawToast(GameManager&) {
  float now = Time::unscaledTime();
  float a = now - toastAt;
  if (toast.empty() || a > 2.4f) return;
  float scale = Pop(toastAt, 0.4f, 0.25f);
  float alpha = Clamp01((2.4f - a) / 0.4f);
  Color keep = toastSt.normal.textColor;
  toastSt.normal.textColor.a = alpha;
  ScaledShadowed(Rect(20, 0.24f * H, W - 40, 90), toast, toastSt, scale);
  toastSt.normal.textColor = keep;
}

void UIManager::DrawPopups() {
  if (!cam) cam = Camera::main();
  if (!cam) return;
  float now = Time::unscaledTime();
  float sh = static_cast<float>(Screen::height);
  for (const Popup& p : popups) {
    if (p.text.empty()) continue;
    float a = now - p.at;
    if (a > 0.9f) continue;
    Vec3 sp = cam->WorldToScreenPoint(p.world);
    if (sp.z < 0) continue;
    float alpha = Clamp01((0.9f - a) / 0.3f);
    Color keep = popupSt.normal.textColor;
    popupSt.normal.textColor.a = alpha;
    Shadowed(Rect(sp.x / s - 250, (sh - sp.y) / s - 40 - 70 * a, 500, 40), p.text, popupSt, 2);
    popupSt.normal.textColor = keep;
  }
}

// ---- Pause and game over ------------------------------------------------------------------------

void UIManager::DrawPause(GameManager& gm) {
  Dim(0.6f);
  float y = 0.26f * H;
  Shadowed(Rect(0, y, W, 90), Loc::T(kPaused), titleSt, 4);
  if (Button(Rect((W - 440) / 2, y + 130, 440, 96), Loc::T(kResume), Green, 1.0f) || keys.main) {
    keys = {};
    gm.SetPaused(false);
  }
  if (Button(Rect((W - 440) / 2, y + 246, 440, 96), Loc::T(kMenu), kMenuGrey, 1.0f) || keys.second) {
    keys = {};
    gm.GoToMenu();
  }
  SoundButton(gm, Rect(W - 112 - insetR, insetT + 18, 92, 92));
}

UIManager::PanelFit UIManager::FitGameOverPanel(float frameH, bool revived) {
  PanelFit f;
  // The menu button hangs over the panel's lower edge, 10 units with the revive button (it
  // ends 620 below the top) and 12 without (512): the panel frames the run's story, and the
  // last button sits on its edge.
  f.ph = revived ? kPanelShort : kPanelTall;
  f.k = std::min(1.0f, (frameH - 32) / f.ph);
  f.y0 = f.k < 1.0f ? (frameH - f.ph) / 2 : std::max(20.0f, (frameH - f.ph) / 2);
  return f;
}

void UIManager::DrawGameOver(GameManager& gm) {
  float now = Time::unscaledTime();
  Dim(0.55f);
  PanelFit fit = FitGameOverPanel(H, gm.Revived);
  float ph = fit.ph, y0 = fit.y0;
  Mat4 keep = Gui::matrix;
  // A panel taller than the frame is drawn shrunk about the frame's centre.
  if (fit.k < 1.0f) Gui::matrix = keep * ScaleAround(Vec2(W / 2, H / 2), fit.k);

  float pw = std::min(W - 40, 620.0f);
  float x = (W - pw) / 2;
  Gui::backgroundColor = Color(0.04f, 0.05f, 0.11f, 0.9f);
  Gui::Box(Rect(x, y0, pw, ph), kNoText, panelSt);
  Gui::backgroundColor = kWhite;

  Color titleColor = titleSt.normal.textColor;
  titleSt.normal.textColor = gm.EnergyDepleted ? Gold : Color(1, 0.38f, 0.32f, 1);
  Shadowed(Rect(x, y0 + 22, pw, 80), Loc::T(gm.EnergyDepleted ? kDepleted : kCrashed), titleSt, 3);
  titleSt.normal.textColor = titleColor;

  int score = gm.Score();
  Shadowed(Rect(x, y0 + 108, pw, 64), finalScoreText.Get(score, "{0}"), scoreSt, 3);
  float y = y0 + 172;

  int best = gm.Data.best;
  if (gm.IsNewBest) {
    Color c = comboSt.normal.textColor;
    comboSt.normal.textColor = Gold;
    ScaledShadowed(Rect(x, y, pw, 44), Loc::T(kNewBest), comboSt, 1.0f + 0.06f * std::sin(6.0f * now));
    comboSt.normal.textColor = c;
  } else {
    Gui::Label(Rect(x, y, pw, 40), bestText.Get(best, kBest), textSt);
    int gap = best - score;
    // A gap of a quarter of the best or more is not worth mentioning.
    if (gap >= 1 && 0.25f * static_cast<float>(best) > static_cast<float>(gap))
      Gui::Label(Rect(x, y + 34, pw, 32), toBestText.Get(gap, "to_best"), smallSt);
  }

  int d = static_cast<int>(std::floor(gm.Distance));
  Gui::Label(Rect(x, y + 76, pw, 30), linesText.Get(d, "stat_lines"), smallSt);

  bool lang = Loc::IsRu();
  if (statTokens.empty() || statTokensA != gm.Batteries || statTokensB != gm.BestComboRun || statRu != lang) {
    statTokensA = gm.Batteries;
    statTokensB = gm.BestComboRun;
    statRu = lang;
    Loc::FormatTo(statTokens, Loc::T(kStatTokens), gm.Batteries, std::max(1, gm.BestComboRun));
  }
  Gui::Label(Rect(x, y + 106, pw, 30), statTokens, smallSt);

  float bw = std::min(pw - 60, 520.0f);
  float bx = x + (pw - bw) / 2;
  float by = y + 152;
  if (!gm.Revived) {
    if (Button(Rect(bx, by, bw, 92), Loc::T(kRevive), Orange, 1.0f + 0.03f * std::sin(5.0f * now))) {
      keys = {};
      gm.Revive();
    }
    by += 108;
  }
  if (Button(Rect(bx, by, bw, 92), Loc::T(kAgain), Green, 1.0f) || keys.main) {
    keys = {};
    AudioFx::Play("click", 0.5f);
    gm.Restart();
  }
  if (Button(Rect(bx, by + 108, bw, 80), Loc::T(kMenu), kMenuGrey, 1.0f) || keys.second) {
    keys = {};
    gm.GoToMenu();
  }

  Gui::matrix = keep;
  SoundButton(gm, Rect(W - 112 - insetR, insetT + 18, 92, 92));
}

// ---- Widgets -----------------------------------------------------------------------------------

void UIManager::Shadowed(const Rect& r, const std::string& text, GuiStyle& st, float offset) {
  Color c = st.normal.textColor;
  // The halo rings the text itself; its shadow goes without.
  Color halo = st.halo;
  st.normal.textColor = Color(0, 0, 0, 0.55f * c.a);
  st.halo = Color::Clear();
  Gui::Label(Offset(r, offset), text, st);
  st.normal.textColor = c;
  st.halo = halo;
  Gui::Label(r, text, st);
}

void UIManager::ScaledShadowed(const Rect& r, const std::string& text, GuiStyle& st, float scale) {
  Mat4 m = Gui::matrix;
  const float zoom = Gui::textZoom;
  if (!Approximately(scale, 1.0f)) {
    Gui::matrix = m * ScaleAround(r.Center(), scale);
    Gui::textZoom = zoom * scale;
  }
  Shadowed(r, text, st, 3);
  Gui::matrix = m;
  Gui::textZoom = zoom;
}

bool UIManager::Button(const Rect& r, const std::string& text, const Color& color, float scale) {
  Mat4 m = Gui::matrix;
  const float zoom = Gui::textZoom;
  if (!Approximately(scale, 1.0f)) {
    Gui::matrix = m * ScaleAround(r.Center(), scale);
    Gui::textZoom = zoom * scale;
  }
  Gui::backgroundColor = color;
  bool clicked = Gui::Button(r, text, btnSt);
  Gui::backgroundColor = kWhite;
  Gui::matrix = m;
  Gui::textZoom = zoom;
  return clicked;
}

void UIManager::SoundButton(GameManager& gm, const Rect& r) {
  Gui::backgroundColor = Color(0.25f, 0.3f, 0.45f, 0.9f);
  bool clicked = Gui::Button(r, kNoText, iconBtnSt);
  Gui::backgroundColor = kWhite;
  // The icon shows what the speakers do, not a flag of its own.
  Gui::DrawTexture(Rect(r.x + 18, r.y + 18, r.width - 36, r.height - 36), Audio::GetVolume() < 0.5f ? soundOff : soundOn);
  if (clicked) gm.ToggleMute();
}

void UIManager::Dim(float alpha) {
  Gui::color = Color(0, 0, 0, alpha);
  Gui::DrawTexture(Rect(0, 0, W, H), white);
  Gui::color = kWhite;
}

Mat4 UIManager::ScaleAround(Vec2 c, float k) {
  Mat4 to = glm::translate(Mat4(1.0f), Vec3(c.x, c.y, 0.0f));
  Mat4 sc = glm::scale(Mat4(1.0f), Vec3(k, k, 1.0f));
  Mat4 back = glm::translate(Mat4(1.0f), Vec3(-c.x, -c.y, 0.0f));
  return to * sc * back;
}

float UIManager::Pop(float at, float amount, float duration) { return Pop(at, amount, duration, Time::unscaledTime()); }

float UIManager::Pop(float at, float amount, float duration, float now) {
  float e = now - at;
  if (e < 0 || e > duration) return 1.0f;
  float u = 1.0f - e / duration;
  return 1.0f + amount * u * u;
}

// ---- Painted textures ------------------------------------------------------------------------

Texture* UIManager::RoundTex(int size, float radius, float brightness) {
  Texture* t = Assets::NewTexture("Round" + std::to_string(size), size, size);
  t->bilinear = true;
  t->repeat = false;
  t->mipmaps = false;
  float h = size / 2.0f, m = h - radius;
  auto grey = static_cast<uint8_t>(Clamp01(brightness) * 255.0f);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float dx = std::max(0.0f, std::fabs(x + 0.5f - h) - m);
      float dy = std::max(0.0f, std::fabs(y + 0.5f - h) - m);
      float a = Clamp01(radius - std::sqrt(dx * dx + dy * dy) + 0.5f);
      t->SetPixel(x, y, grey, grey, grey, static_cast<uint8_t>(a * 255.0f));
    }
  t->Apply(false);
  return t;
}

Texture* UIManager::GradientTex() {
  Texture* t = Assets::NewTexture("Gradient", 1, 64);
  t->repeat = false;
  t->mipmaps = false;
  for (int y = 0; y < 64; ++y) {
    float u = y / 63.0f;
    float a = u * u * (3.0f - 2.0f * u);
    t->SetPixel(0, y, 255, 255, 255, static_cast<uint8_t>(std::lround(a * 255.0f)));
  }
  t->Apply(false);
  return t;
}

Texture* UIManager::SpeakerTex(bool on) {
  Texture* t = Assets::NewTexture(on ? "SoundOn" : "SoundOff", 64, 64);
  t->bilinear = true;
  t->repeat = false;
  t->mipmaps = false;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      float dy = static_cast<float>(y - 32);
      float ady = std::fabs(dy);
      bool ink = (x >= 8 && x <= 20 && y >= 24 && y <= 40) || (x >= 21 && x <= 34 && ady <= 8 + 12.0f * (x - 20) / 14.0f);
      if (on) {
        float r = std::sqrt(dy * dy + static_cast<float>((x - 34) * (x - 34)));
        if (x >= 39 && ady < 0.75f * r && (std::fabs(r - 13) < 2.6f || std::fabs(r - 22) < 2.6f)) ink = true;
      } else {
        float e = static_cast<float>(x - 49);
        if (ady < 10 && std::fabs(e) < 10 && (std::fabs(e - dy) < 2.8f || std::fabs(e + dy) < 2.8f)) ink = true;
      }
      t->SetPixel(x, y, 255, 255, 255, ink ? 255 : 0);
    }
  t->Apply(false);
  return t;
}
