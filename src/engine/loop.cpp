/*
 * Steps the clock, runs the scene, then its GUI between BeginFrame and EndFrame; the input frame
 * closes last, after both.
 */
#include "engine/loop.h"

#include "engine/gui.h"
#include "engine/input.h"
#include "engine/scene.h"
#include "engine/time.h"

FrameLoop::Hooks& FrameLoop::hooks() {
  static Hooks h;
  return h;
}

void FrameLoop::RunFrame(Scene& scene, float realDelta) {
  Time::Step(realDelta);
  scene.Frame();
  if (afterFrame) afterFrame();
  Gui::BeginFrame();
  scene.GUI();
  Gui::EndFrame();
  InputSystem::EndFrame();
}
