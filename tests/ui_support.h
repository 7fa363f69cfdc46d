#pragma once
// Helpers for the interface tests: a whole game with the GUI recording what it draws, the
// sounds played, and clicks through the headless input script.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gui.h"
#include "game/screens/ui_manager.h"
#include "game/sound/audio_fx.h"
#include "platform/headless/input_script.h"
#include "world.h"

// The save of a player who has finished the tutorial, so a crash ends the run at once.
inline const char* kTutorialDone = R"({"tutorialDone":true})";

struct UiWorld {
  std::vector<std::string> sounds;
  std::unique_ptr<World> w;

  explicit UiWorld(const std::string& stored = "", int width = 1280, int height = 720, bool mobile = false) {
    Gui::Reset();
    Gui::record = true;
    AudioFx::onPlay = [this](std::string_view name, float) { sounds.emplace_back(name); };
    w = std::make_unique<World>(stored, false);
    Host::SetMobile(mobile);
    Screen::SetSize(width, height);
    w->Step();
  }
  ~UiWorld() {
    w.reset();
    AudioFx::onPlay = nullptr;
    Gui::Reset();
  }
  GameManager& gm() { return w->gm(); }
  UIManager& ui() { return *w->s.ui; }
  void Step(int n = 1) { w->Step(n); }

  // The last thing of this kind drawn with this text in the last GUI pass.
  const GuiRecord* Find(GuiRecord::Kind kind, const std::string& text) const {
    const GuiRecord* found = nullptr;
    for (const GuiRecord& r : Gui::Records())
      if (r.kind == kind && r.text == text) found = &r;
    return found;
  }
  const GuiRecord* FindButton(const std::string& text) const { return Find(GuiRecord::Kind::Button, text); }
  bool Drew(const std::string& text) const {
    for (const GuiRecord& r : Gui::Records())
      if (r.text == text) return true;
    return false;
  }
  int Count(GuiRecord::Kind kind, const std::string& text) const {
    int n = 0;
    for (const GuiRecord& r : Gui::Records()) n += r.kind == kind && r.text == text;
    return n;
  }

  // Presses and releases the mouse at a pixel (top-left origin) over two frames, through the
  // same input script the headless runs read.
  void Click(Vec2 px, Vec2 releaseAt = Vec2(-1)) {
    if (releaseAt.x < 0) releaseAt = px;
    char text[160];
    std::snprintf(text, sizeof text, "0 mouse down %.2f %.2f\n1 mouse up %.2f %.2f\n", px.x, px.y, releaseAt.x, releaseAt.y);
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(text, error)) << error;
    script.Apply(0);
    Step();
    script.Apply(1);
    Step();
  }
  // Draws a frame of the current state, then clicks the middle of its button with this text.
  void ClickButton(const std::string& text) {
    Step();
    const GuiRecord* r = FindButton(text);
    ASSERT_NE(r, nullptr) << "no button " << text;
    Click(r->screen.Center());
  }
  // The sound toggle: the button without text.
  void ClickSound() { ClickButton(""); }

  void ToGameOver(bool depleted = false) {
    if (gm().State == GameState::Menu) gm().StartRun();
    w->NoContacts();
    if (!depleted) gm().Crash(w->player().node()->Position());
    // A revived runner shrugs off hits for a moment; running dry ends the run all the same.
    if (depleted || gm().State == GameState::Playing) gm().Energy = 0.001f;
    Step(70);
    ASSERT_EQ(gm().State, GameState::GameOver);
  }
};

// Presses a key (or a pad button) for one frame, as a tap of the input script.
inline void Tap(UiWorld& u, const std::string& line) {
  InputScript s;
  std::string error;
  ASSERT_TRUE(s.Parse("0 " + line + "\n", error)) << error;
  s.Apply(0);
  u.Step();
  s.Apply(1);
}

