#include "game/camera/camera_follow.h"

#include <cmath>

#include "engine/random.h"
#include "engine/time.h"
#include "game/effects/motion.h"
#include "game/rules/game_manager.h"

namespace {
float Smoothstep01(float v) { return v * v * (3.0f - 2.0f * v); }

// The rotation whose forward (+z) points along dir, with its up as close to `up` as it gets.
Quat LookRotation(const Vec3& dir, const Vec3& up) {
  float len = glm::length(dir);
  if (len < 1e-6f) return Identity();
  Vec3 f = dir / len;
  Vec3 r = glm::cross(up, f);
  float rl = glm::length(r);
  if (rl < 1e-6f) r = glm::cross(Vec3(0, 0, 1), f), rl = glm::length(r);  // looking straight up or down
  r /= rl;
  Vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}
}  // namespace

void CameraFollow::AddTrauma(float amount) { trauma = Clamp01(trauma + amount); }
void CameraFollow::KickFov(float degrees) { kickFov += degrees; }
void CameraFollow::Awake() { cam = node()->Get<Camera>(); }

void CameraFollow::LateUpdate() {
  if (!target) return;
  // Real time: hit stop and slow motion never slow the camera.
  float u = Time::unscaledDeltaTime();
  float T = Time::unscaledTime();

  float runTarget = 0.0f, overTarget = 0.0f;
  bool inRun = false, playing = false;
  float s01 = 0.0f;
  if (GameManager* gm = GameManager::I) {
    GameState s = gm->State;
    inRun = s != GameState::Loading && s != GameState::Menu;
    runTarget = inRun ? 1.0f : 0.0f;
    overTarget = s == GameState::Dying || s == GameState::GameOver ? 1.0f : 0.0f;
    playing = s == GameState::Playing;
    s01 = gm->Speed01();
  }
  runBlend = MoveTowards(runBlend, runTarget, u / transitionTime);
  overBlend = MoveTowards(overBlend, overTarget, u / 1.2f);
  float r = Smoothstep01(runBlend);
  float o = Smoothstep01(overBlend);

  Vec3 t = target->Position();
  float aspect = cam ? cam->aspect() : 1.0f;
  bool portrait = aspect < 1.0f;

  // Menu pose -> chase pose -> game-over pose.
  float runDistance = -offset.z * (portrait ? 1.2f : 1.0f);
  float yaw = LerpUnclamped(menuYaw * kDeg2Rad, 0.0f, r);
  float height = LerpUnclamped(menuHeight, offset.y, r);
  float distance = LerpUnclamped(menuDistance, runDistance, r);
  yaw = LerpUnclamped(yaw, 28.0f * kDeg2Rad, o);
  height = LerpUnclamped(height, 2.6f, o);
  distance = LerpUnclamped(distance, 5.2f, o);

  // Follow 60 % of the sideways position in the run and 35 % of the height of a jump.
  float k = ExpFactor(smooth, u);
  smoothX += ((1.0f - 0.4f * r) * t.x - smoothX) * k;
  smoothY += (0.35f * (t.y - 0.6f) - smoothY) * k;

  Vec3 c{smoothX + std::sin(yaw) * distance, smoothY + height, t.z - std::cos(yaw) * distance};
  if (!inRun) c.x += 0.5f * std::sin(0.35f * T);  // the menu's slow sway

  trauma = std::max(trauma - 1.6f * u, 0.0f);

  // The menu and over poses look at the cat's head, the chase pose well down the street.
  float L = Clamp01(r * (1.0f - o));
  Vec3 headPoint{t.x, t.y + 0.35f, t.z};
  Vec3 ahead{0.4f * t.x, 1.0f, t.z + lookAhead};
  Vec3 look = headPoint + (ahead - headPoint) * L;

  float s = trauma * trauma * MotionShare();
  float nx = PerlinNoise(seed, 22.0f * T);
  float ny = PerlinNoise(seed + 1.0f, 22.0f * T);
  float nr = PerlinNoise(seed + 2.0f, 22.0f * T);
  Vec3 shake{0.9f * s * (nx - 0.5f), 0.9f * s * (ny - 0.5f), 0.0f};
  float roll = 8.0f * s * (nr - 0.5f);

  Quat q = LookRotation(look - c, {0, 1, 0});
  node()->SetPosition(c + Rotate(q, shake));
  node()->SetRotation(q * AngleAxis(roll, {0, 0, 1}));

  kickFov *= 1.0f - ExpFactor(6.0f, u);
  if (cam) {
    // Whatever comes between the lens and the cat (a token of the game-over pose, the BUG
    // the camera flies through after a forgiven hit) dissolves instead of filling the screen.
    cam->fadeSubject = Vec3(t.x, t.y + 0.4f, t.z);
    cam->fadeRadius = 0.7f;
    cam->fadeMargin = 0.9f;
    cam->fadeNear = 2.4f;
    cam->fadeCover = 0.018f;
    // Wider with speed and kicked by events; a little narrower on the game-over pose.
    float base = portrait ? 74.0f : 60.0f;
    float boost = playing ? s01 * fovBoost : 0.0f;
    float goal = base + boost + kickFov * MotionShare() - 6.0f * o;
    cam->fieldOfView += (goal - cam->fieldOfView) * ExpFactor(5.0f, u);
  }
}
