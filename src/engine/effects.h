#pragma once
// Particle emitters and the full-screen post volume. Emitters hold a fixed ring of particles
// and never allocate after creation: a burst into a full emitter overwrites the oldest.
// Gravity, fading, growth and rendering are the emitter's own configuration; each particle
// is emitted with explicit start values.
#include <vector>

#include "engine/render.h"

struct Particle {
  Vec3 position{0.0f};
  Vec3 velocity{0.0f};
  Color32 color;
  float size = 0.1f;
  float lifetime = 1.0f;
  float age = 0.0f;
  bool alive() const { return age < lifetime; }
};

class ParticleEmitter : public Component {
 public:
  struct EmitParams {
    Vec3 position{0.0f};
    Vec3 velocity{0.0f};
    Color32 color;
    float size = 0.1f;
    float lifetime = 1.0f;
  };
  explicit ParticleEmitter(int capacity = 512);
  // World-space particles stay where they were emitted; local ones move with the node
  // (speed lines ride along with the camera).
  bool worldSpace = true;
  Vec3 gravity{0.0f};
  float drag = 0.0f;             // 1/s
  bool fadeOut = true;           // alpha falls to 0 over the lifetime
  float endSizeFactor = 1.0f;    // size multiplier at the end of the lifetime
  float stretch = 0.0f;          // > 0 draws streaks along the velocity, this many seconds long
  BlendMode blend = BlendMode::Additive;
  Texture* texture = nullptr;    // null: a soft round dot

  void Emit(const EmitParams& p);
  void Clear();
  void Update() override;  // advances on the scaled clock
  const std::vector<Particle>& particles() const { return ring_; }
  int AliveCount() const;
  int capacity() const { return static_cast<int>(ring_.size()); }
  int emitted() const { return emitted_; }

 private:
  std::vector<Particle> ring_;
  int next_ = 0;
  int emitted_ = 0;
};

// A full-screen overlay whose strength is `weight`, 0 to 1. At 1 it is a red-tinted vignette.
class PostVolume : public Component {
 public:
  float weight = 0.0f;
  Color tint = Color(0.9f, 0.08f, 0.06f, 1);
  float vignette = 0.75f;  // how much stronger the edges are than the centre
  static PostVolume* main();
  void Awake() override;
  void OnDestroy() override;
};
