#include "runner/PlayerController.h"

// Scaffolding until the rig animation lands: the squash snaps to its target.
void PlayerController::CaptureRestPose() {
  pawRest.clear();
  for (Node* p : paws) pawRest.push_back(p ? p->localPosition : Vec3(0.0f));
  tailRest.clear();
  for (Node* t : tailSegments) tailRest.push_back(t ? t->localRotation : Identity());
}

void PlayerController::Animate(GameManager*, GameState, float) {
  if (crashed) crashT += 0;
}

void PlayerController::AnimateCrash(float) {}
