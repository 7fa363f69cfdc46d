#pragma once
// Trigger volumes. Only kinematic bodies move against the volumes: each frame, after every
// Update, each body's own box is tested against every active box of other nodes, and the
// body's components get OnTriggerEnter once when an overlap begins (never while it lasts).
// No response, no gravity: a body is positioned by its owner.
//
// A body moved with MovePosition is swept: the overlap test covers the straight path from
// where the move started to where it ended, so a long frame cannot carry it through a thin
// volume. A body placed any other way (SetPosition on its node) simply appears there.
#include <vector>

#include "engine/scene.h"

class Collider : public Component {
 public:
  bool isTrigger = false;
  // The point of the volume nearest to p (p itself when inside).
  virtual Vec3 ClosestPoint(const Vec3& p) const = 0;
  // The world-space axis-aligned box around the volume.
  Bounds WorldBounds() const;
  // The same for a given world matrix of the volume's node (the pass computes it faster).
  virtual Bounds BoundsFor(const Mat4& nodeWorld) const = 0;
  void Awake() override;
  void OnDestroy() override;
};

class BoxCollider : public Collider {
 public:
  Vec3 center{0.0f};
  Vec3 size{1.0f};
  Vec3 ClosestPoint(const Vec3& p) const override;
  Bounds BoundsFor(const Mat4& nodeWorld) const override;
};

class Rigidbody : public Component {
 public:
  bool isKinematic = false;
  bool useGravity = true;
  // Moves the body's node to a world position; the next overlap pass sweeps the path.
  void MovePosition(const Vec3& world);
  void Awake() override;
  void OnDestroy() override;

 private:
  friend struct Physics;
  friend class Collider;
  std::vector<const Collider*> touching_;
  bool moved_ = false;
  Vec3 moveFrom_{0.0f};
  Vec3 moveTo_{0.0f};
};

struct Physics {
  // The most overlaps one body can begin in one pass; more are reported in a later pass.
  static constexpr int kMaxEntersPerPass = 32;
  // Runs the overlap pass for every body of the scene. Allocation-free once the per-body
  // contact lists have grown to the largest number of simultaneous overlaps.
  static void Step(Scene& scene);
  // Forgets every registered volume and body (tests build many scenes).
  static void Reset();
  static const std::vector<Collider*>& Colliders();
};
