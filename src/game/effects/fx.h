#pragma once
// Particle bursts, landing dust, speed lines and the hit flash.
#include "engine/effects.h"

class Fx : public Component {
 public:
  static inline Fx* I = nullptr;
  static constexpr Color TokenColor{0.35f, 0.9f, 1, 1};
  static constexpr Color HitColor{1, 0.25f, 0.2f, 1};
  static constexpr Color HitColor2{1, 0.75f, 0.2f, 1};
  static constexpr Color NearColor{1, 0.9f, 0.35f, 1};
  static constexpr Color BrandColor{1, 0.6f, 0.15f, 1};
  static constexpr Color CodeColor{0.35f, 1, 0.55f, 1};
  static constexpr Color DustColor{0.75f, 0.8f, 0.95f, 0.5f};

  ParticleEmitter* sparks = nullptr;
  ParticleEmitter* dust = nullptr;
  ParticleEmitter* speedLines = nullptr;
  PostVolume* hitVolume = nullptr;
  float hitFlash = 0.0f;
  float lineAccumulator = 0.0f;
  // When the screen's flash last began to rise (unscaled seconds) and whether it is rising
  // now: a new rise comes at most three times a second.
  float flashRoseAt = -10.0f;
  bool flashRising = false;

  static void Burst(ParticleEmitter* ps, const Vec3& p, int count, const Color& a, const Color& b, float minSpeed, float maxSpeed,
                    float minSize, float maxSize, float minLife, float maxLife);
  void TokenPop(const Vec3& p, int combo);
  void Hit(const Vec3& p, bool fatal);
  void NearMiss(const Vec3& p);
  void Milestone(const Vec3& p);
  void Land(const Vec3& p);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
};
