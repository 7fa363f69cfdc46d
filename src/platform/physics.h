#pragma once
// Trigger volumes. Only kinematic bodies move against the volumes: each frame, after every
// Update, each body's own box is tested against every active box of other nodes, and the
// body's components get OnTriggerEnter once when an overlap begins (never while it lasts).
// No response, no gravity: a body is positioned by its owner.
#include <vector>

#include "platform/scene.h"

class Collider : public Component {
 public:
  bool isTrigger = false;
  // The point of the volume nearest to p (p itself when inside).
  virtual Vec3 ClosestPoint(const Vec3& p) const = 0;
  // The world-space axis-aligned box around the volume.
  virtual Bounds WorldBounds() const = 0;
  void Awake() override;
  void OnDestroy() override;
};

class BoxCollider : public Collider {
 public:
  Vec3 center{0.0f};
  Vec3 size{1.0f};
  Vec3 ClosestPoint(const Vec3& p) const override;
  Bounds WorldBounds() const override;
};

class Rigidbody : public Component {
 public:
  bool isKinematic = false;
  bool useGravity = true;
  void Awake() override;
  void OnDestroy() override;

 private:
  friend struct Physics;
  friend class Collider;
  std::vector<const Collider*> touching_;
};

struct Physics {
  // Runs the overlap pass for every body of the scene. Allocation-free once the per-body
  // contact lists have grown to the largest number of simultaneous overlaps.
  static void Step(Scene& scene);
  // Forgets every registered volume and body (tests build many scenes).
  static void Reset();
  static const std::vector<Collider*>& Colliders();
};
