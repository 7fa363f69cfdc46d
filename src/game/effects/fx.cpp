#include "game/effects/fx.h"

#include <cmath>

#include "engine/random.h"
#include "engine/time.h"
#include "game/effects/motion.h"
#include "game/rules/game_manager.h"

namespace {
Vec3 OnUnitSphere() {
  float z = Random::Range(-1.0f, 1.0f);
  float a = Random::Range(0.0f, 2.0f * kPi);
  float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}
}  // namespace

void Fx::Burst(ParticleEmitter* ps, const Vec3& p, int count, const Color& a, const Color& b, float minSpeed, float maxSpeed,
               float minSize, float maxSize, float minLife, float maxLife) {
  if (!ps || count <= 0) return;
  for (int i = 0; i < count; ++i) {
    Vec3 dir = OnUnitSphere();
    float speed = Random::Range(minSpeed, maxSpeed);
    ParticleEmitter::EmitParams e;
    e.position = p;
    // Always upward, at least a fifth of the speed.
    e.velocity = {dir.x * speed, speed * (0.8f * std::fabs(dir.y) + 0.2f), dir.z * speed};
    // Never more than 60 % of the way to the second colour.
    float f = Clamp01(0.6f * Random::value());
    e.color = Color32::From(LerpColor(a, b, f));
    e.size = Random::Range(minSize, maxSize);
    e.lifetime = Random::Range(minLife, maxLife);
    ps->Emit(e);
  }
}

void Fx::TokenPop(const Vec3& p, int combo) {
  Burst(sparks, p, std::min(combo, 12) + 8, TokenColor, Color::White(), 2.5f, 5.5f, 0.1f, 0.2f, 0.3f, 0.5f);
}

void Fx::Hit(const Vec3& p, bool fatal) {
  if (fatal) Burst(sparks, p, 46, HitColor, HitColor2, 3.0f, 9.0f, 0.12f, 0.26f, 0.4f, 0.8f);
  else Burst(sparks, p, 18, HitColor, HitColor2, 3.0f, 5.0f, 0.12f, 0.26f, 0.4f, 0.8f);
  // Set, not added: a light knock during a strong flash lowers it.
  hitFlash = fatal ? 1.0f : 0.45f;
}

void Fx::NearMiss(const Vec3& p) { Burst(sparks, p, 14, NearColor, Color::White(), 2.0f, 4.5f, 0.08f, 0.16f, 0.3f, 0.45f); }

void Fx::Milestone(const Vec3& p) {
  Burst(sparks, p + Vec3(0.0f, 1.2f, 0.0f), 28, BrandColor, CodeColor, 3.0f, 7.0f, 0.12f, 0.24f, 0.5f, 0.9f);
}

void Fx::Land(const Vec3& p) {
  if (!dust) return;
  // A ring of dust a little behind the paws, thrown outward, up and back.
  for (int i = 0; i < 7; ++i) {
    float th = 2.0f * kPi * Random::value();
    float c = std::cos(th), s = std::sin(th);
    ParticleEmitter::EmitParams e;
    e.position = {p.x + 0.35f * c, p.y, p.z + 0.35f * s - 0.3f};
    float vx = c * Random::Range(1.0f, 2.2f);
    float vy = Random::Range(0.4f, 1.0f);
    float vz = s * Random::Range(0.5f, 1.5f) - 1.5f;
    e.velocity = {vx, vy, vz};
    e.color = Color32::From(DustColor);
    e.size = Random::Range(0.25f, 0.45f);
    e.lifetime = Random::Range(0.35f, 0.6f);
    dust->Emit(e);
  }
}

void Fx::Awake() { I = this; }

void Fx::Update() {
  GameManager* gm = GameManager::I;
  bool playing = gm && gm->State == GameState::Playing;

  if (speedLines && Time::timeScale() > 0.0f) {
    // None below 12 % of full speed, 75 a second at full speed; owed on the game clock.
    float s01 = playing ? gm->Speed01() : 0.0f;
    float rate = 75.0f * Clamp01((s01 - 0.12f) / 0.88f);
    lineAccumulator += rate * Time::deltaTime();
    float vz = -(45.0f + 30.0f * Clamp01(s01));
    while (lineAccumulator >= 1.0f) {
      lineAccumulator -= 1.0f;
      float th = 2.0f * kPi * Random::value();
      float radius = Random::Range(3.2f, 6.5f);
      float z = Random::Range(18.0f, 26.0f);
      ParticleEmitter::EmitParams e;
      // An elliptical tube around the view axis, well ahead, flying at the viewer.
      e.position = {radius * std::cos(th) * 1.3f, radius * std::sin(th) * 0.75f, z};
      e.velocity = {0.0f, 0.0f, vz};
      e.color = Color32::From(Color(0.8f, 0.95f, 1.0f, Random::Range(0.18f, 0.4f)));
      e.size = Random::Range(0.03f, 0.06f);
      e.lifetime = 0.45f;
      speedLines->Emit(e);
    }
  }

  if (hitVolume) {
    // Real time: the flash fades during hit stop and pause alike.
    hitFlash = MoveTowards(hitFlash, 0.0f, 2.2f * Time::unscaledDeltaTime());
    // About once a second, well under the photosensitive limit.
    float pulse = gm && gm->LowEnergy() ? 0.22f + 0.14f * std::sin(6.0f * Time::unscaledTime()) : 0.0f;
    float w = std::max(hitFlash, pulse) * MotionShare();
    // A new rise of the light (one that follows a fall) sooner than the least gap after the
    // last one is held back: the screen stays where it was until the gap has passed.
    float shown = hitVolume->weight;
    if (w > shown && !flashRising) {
      if (Time::unscaledTime() - flashRoseAt < kFlashMinGap) {
        w = shown;
      } else {
        flashRoseAt = Time::unscaledTime();
        flashRising = true;
      }
    } else if (w <= shown) {
      flashRising = false;
    }
    if (!Approximately(hitVolume->weight, w)) hitVolume->weight = w;
  }
}

void Fx::OnDestroy() {
  if (I == this) I = nullptr;
}
