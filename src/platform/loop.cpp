/*
 * Runs one frame in a fixed order; input's EndFrame comes last so that the scene and the GUI see
 * the same presses.
 */
#include "platform/loop.h"

#include "platform/gui.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/time.h"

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
