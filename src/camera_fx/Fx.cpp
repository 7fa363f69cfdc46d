/*
 * Effect hooks with empty bodies; the latest instance to wake becomes I, and only that instance
 * clears it when destroyed.
 */
#include "camera_fx/Fx.h"

void Fx::Burst(ParticleEmitter*, const Vec3&, int, const Color&, const Color&, float, float, float, float, float, float) {}
void Fx::TokenPop(const Vec3&, int) {}
void Fx::Hit(const Vec3&, bool) {}
void Fx::NearMiss(const Vec3&) {}
void Fx::Milestone(const Vec3&) {}
void Fx::Land(const Vec3&) {}
void Fx::Awake() { I = this; }
void Fx::Update() {}
void Fx::OnDestroy() {
  if (I == this) I = nullptr;
}
