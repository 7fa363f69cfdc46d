/*
 * Moves particles held in a fixed ring and tracks the main post volume. Emit fills the next slot,
 * and Update ages and moves those still alive. The first PostVolume to wake stays main until
 * destroyed.
 */
#include "engine/effects.h"

#include "engine/time.h"

ParticleEmitter::ParticleEmitter(int capacity) : ring_(static_cast<size_t>(capacity > 0 ? capacity : 1)) {
  // Equal age and lifetime mean dead; the default lifetime of 1 would make every slot start alive.
  for (auto& p : ring_) p.age = p.lifetime = 0;
}

void ParticleEmitter::Emit(const EmitParams& e) {
  Particle& p = ring_[next_];
  p.position = e.position;
  p.velocity = e.velocity;
  p.color = e.color;
  p.size = e.size;
  p.lifetime = e.lifetime > 0 ? e.lifetime : 0.0001f;
  p.age = 0;
  next_ = (next_ + 1) % static_cast<int>(ring_.size());
  ++emitted_;
}

void ParticleEmitter::Clear() {
  for (auto& p : ring_) p.age = p.lifetime = 0;
}

void ParticleEmitter::Update() {
  float dt = Time::deltaTime();
  if (dt <= 0) return;
  // Exponential decay makes two half steps damp velocity exactly as much as one whole step.
  float damp = drag > 0 ? std::exp(-drag * dt) : 1.0f;
  for (auto& p : ring_) {
    if (!p.alive()) continue;
    p.age += dt;
    p.velocity = (p.velocity + gravity * dt) * damp;
    p.position += p.velocity * dt;
  }
}

int ParticleEmitter::AliveCount() const {
  int n = 0;
  for (auto& p : ring_) n += p.alive() ? 1 : 0;
  return n;
}

namespace {
PostVolume* gMainVolume = nullptr;
}

PostVolume* PostVolume::main() { return gMainVolume; }
void PostVolume::Awake() {
  if (!gMainVolume) gMainVolume = this;
}
void PostVolume::OnDestroy() {
  if (gMainVolume == this) gMainVolume = nullptr;
}
