#pragma once
// The interface: every screen of the game, drawn with the immediate-mode GUI in a
// resolution-independent frame of reference units (the shorter screen side is 540, 640 or
// 720 units), plus the toasts and popups the game manager raises.
#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/gui.h"
#include "engine/math.h"
#include "engine/scene.h"
#include "game/rules/game_state.h"

class GameManager;
class CatWardrobe;
class Camera;
class Font;
class Texture;

class UIManager : public Component {
 public:
  // Palette shared by every screen.
  static constexpr Color Orange{1.0f, 0.6f, 0.15f, 1.0f};
  static constexpr Color Green{0.42f, 1.0f, 0.55f, 1.0f};
  static constexpr Color Gold{1.0f, 0.85f, 0.3f, 1.0f};
  static constexpr Color Ink{0.03f, 0.05f, 0.1f, 1.0f};
  static constexpr Color Cyan{0.35f, 0.88f, 1.0f, 1.0f};

  // One cached text of one formatted integer: formatted again only when the value, the format
  // key or the language changes.
  struct IntText {
    int32_t value = INT32_MIN;
    std::string key;
    std::string text;
    bool ru = false;
    int builds = 0;  // how often the text was formatted
    // Room for the longest text of the table with a ten-digit number, so that a number that
    // gains a digit in the middle of a run does not allocate.
    IntText() { text.reserve(96); }
    const std::string& Get(int32_t v, std::string_view fmtKey);
  };

  // One floating text rising from a point of the world.
  struct Popup {
    std::string text;  // empty: a free slot
    Vec3 world{0.0f};
    float at = 0.0f;
  };

  // How the game-over panel fits the frame.
  struct PanelFit {
    float ph = 0;  // panel height
    float k = 1;   // shrink factor about the frame centre (1: fits)
    float y0 = 0;  // panel top
  };
  static PanelFit FitGameOverPanel(float H, bool revived);

  // The menu's coat picker, in the band between the story and the best line where the cat
  // stands: arrows either side of the cat, the coat's name above it, the tokens still to go
  // under the name, and the cat itself to tap. Nothing of it covers the menu's own elements.
  struct CoatPickerLayout {
    Rect prev, next, name, toGo, cat;
  };
  static CoatPickerLayout CoatPicker(float W, float H);
  CatWardrobe* wardrobe = nullptr;  // set with the scene; none: no picker

  // Every glyph a run's texts may need is rasterised for the current language and scale.
  bool RunGlyphsReady() const;

  Font* uiFont = nullptr;

  GuiStyle titleSt, brandSt, textSt, smallSt, hudSt, scoreSt, comboSt, btnSt, iconBtnSt, toastSt, hintSt, popupSt, cornerSt, panelSt,
      pillSt;
  GuiStyle tapSt, toGoSt;  // the coat picker's: the cat's tap area, the tokens to go
  Font* warmFont = nullptr;
  int warmKey = 0;
  // How far the warm-up has come: the style it is at and the byte of the texts within it.
  int warmStyle = 0;
  size_t warmAt = 0;
  bool stylesBuilt = false;

  Texture* white = nullptr;
  Texture* round = nullptr;
  Texture* gradient = nullptr;
  Texture* soundOn = nullptr;
  Texture* soundOff = nullptr;
  // The button backgrounds: normal (grey), hover (white), pressed (darker); and the pill.
  Texture* btnNormal = nullptr;
  Texture* btnActive = nullptr;
  Texture* pill = nullptr;
  Camera* cam = nullptr;
  bool subscribed = false;

  std::string toast;
  float toastAt = -10.0f;
  std::array<Popup, 6> popups;
  int popupIdx = 0;

  IntText distText, tokensText, scoreText, comboText, bestText, finalScoreText, toBestText, linesText;
  IntText coatToGoText;
  std::string statTokens;
  int statTokensA = -1, statTokensB = -1;
  bool statRu = false;

  int lastScore = 0, lastCombo = 0;
  float scorePopAt = -10.0f, comboPopAt = -10.0f;

  float s = 0, W = 0, H = 0;
  float insetT = 0, insetB = 0, insetL = 0, insetR = 0;

  // 720 on desktops; on phones 540 held upright, 640 otherwise.
  static float RefSize();
  void EnsureStyles();
  // Works out `s`, `W`, `H` and the insets for the current screen and sets the GUI matrix.
  void UpdateFrame();

  void ShowToast(const std::string& text);
  void ShowPopup(const std::string& text, Vec3 world);

  // Screens.
  void DrawMenu(GameManager& gm);
  void DrawHud(GameManager& gm, bool interactive);
  // Where the HUD's score and combo lines go in this frame (see DrawHud).
  Rect ScoreRect(const std::string& score) const;
  Rect ComboRect(const std::string& combo, const std::string& distance) const;
  // Room kept between HUD texts that would otherwise touch, and the combo's pop.
  static constexpr float kHudGap = 10.0f;
  static constexpr float kComboPop = 0.35f;
  void DrawHint(GameManager& gm);
  void DrawToast(GameManager& gm);
  void DrawPopups();
  void DrawPause(GameManager& gm);
  void DrawGameOver(GameManager& gm);

  // Widgets.
  static void Shadowed(const Rect& r, const std::string& text, GuiStyle& st, float offset);
  // Rasterises the glyphs of the texts that come and go during a run; in the menu a slice a
  // frame, anywhere else (or with `all`) whatever is left at once.
  void WarmGlyphs(bool all);
  // What the warm-up was made for: the scale of the GUI and the language.
  static int WarmKey();
  static constexpr size_t kWarmBytesPerFrame = 192;
  static constexpr int kWarmStyles = 5;  // toasts, popups, hints, the HUD, the combo
  void ScaledShadowed(const Rect& r, const std::string& text, GuiStyle& st, float scale);
  bool Button(const Rect& r, const std::string& text, const Color& color, float scale);
  void SoundButton(GameManager& gm, const Rect& r);
  void DrawCoatPicker();
  void Dim(float alpha);
  static Mat4 ScaleAround(Vec2 c, float k);
  static float Pop(float at, float amount, float duration);
  static float Pop(float at, float amount, float duration, float now);

  // Painted textures.
  static Texture* RoundTex(int size, float radius, float brightness);
  static Texture* GradientTex();
  static Texture* SpeakerTex(bool on);

  // The keyboard and the pads press the screens' buttons: the main one (play, resume, again)
  // and the second one (menu). For this long after a crash they press nothing on the
  // game-over screen, so a jump mashed as the cat hits does not start the next run.
  static constexpr float kCrashKeyGuard = 1.0f;
  struct ScreenKeys {
    bool main = false, second = false;
    int coat = 0;  // the menu's coat picker: -1 back, +1 on
  };
  ScreenKeys ReadScreenKeys(GameState state);
  float crashAt = -10.0f;  // unscaled time the interface first saw the run dying

  // Hooks.
  void Awake() override;
  void Update() override;
  void OnGUI() override;
  void OnDestroy() override;

 private:
  uint32_t toastTicket = 0, popupTicket = 0;
  GameManager* subscribedTo = nullptr;
  // The hint line's platform key, resolved when the hint changes.
  std::string hintKey, hintResolved;
  GameState seenState = GameState::Loading;
  ScreenKeys keys;
};
