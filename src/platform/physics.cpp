/*
 * Keeps global lists of colliders and bodies, which join in Awake and leave in OnDestroy, and
 * finds overlaps between their world boxes. Each body remembers its current contacts in touching_;
 * Step removes the ended ones, then adds and reports the new ones, so that list is what separates
 * a beginning overlap from a lasting one.
 */
#include "platform/physics.h"

#include <algorithm>

namespace {
std::vector<Collider*>& colliders() {
  static std::vector<Collider*> v;
  return v;
}
std::vector<Rigidbody*>& bodies() {
  static std::vector<Rigidbody*> v;
  return v;
}

bool Overlaps(const Bounds& a, const Bounds& b) {
  Vec3 d = glm::abs(a.center - b.center);
  Vec3 e = a.extents + b.extents;
  // Strict comparison: boxes with half-widths 1 and 1 whose centers are 2 apart only touch, and do
  // not overlap.
  return d.x < e.x && d.y < e.y && d.z < e.z;
}
}  // namespace

void Collider::Awake() {
  colliders().reserve(256);
  colliders().push_back(this);
}

void Collider::OnDestroy() {
  std::erase(colliders(), this);
  // Contacts are raw pointers, so the collider must leave every body's list before it goes.
  for (auto* b : bodies()) std::erase(b->touching_, this);
}

void Rigidbody::Awake() {
  touching_.reserve(32);
  bodies().push_back(this);
}

void Rigidbody::OnDestroy() { std::erase(bodies(), this); }

Vec3 BoxCollider::ClosestPoint(const Vec3& p) const {
  Mat4 m = node()->WorldMatrix();
  Vec3 local = TransformPoint(glm::inverse(m), p) - center;
  Vec3 h = size * 0.5f;
  // Clamping in the box's own space lets one min and max per axis serve a rotated box.
  Vec3 c = glm::clamp(local, -h, h);
  return TransformPoint(m, c + center);
}

Bounds BoxCollider::WorldBounds() const {
  Mat4 m = node()->WorldMatrix();
  Vec3 c = TransformPoint(m, center);
  Vec3 h = size * 0.5f;
  Vec3 e{0.0f};
  for (int axis = 0; axis < 3; ++axis) {
    // Each scaled axis adds its absolute reach. A cube of size 2 turned 45 degrees about z reaches
    // 0.707 + 0.707 = 1.414 in x and y, and 1 in z.
    Vec3 col = Vec3(m[axis]) * h[axis];
    e += glm::abs(col);
  }
  return {c, e};
}

void Physics::Step(Scene& scene) {
  for (Rigidbody* body : bodies()) {
    Node* n = body->node();
    if (n->scene() != &scene || !body->IsActiveAndEnabled()) {
      // Forgetting the contacts makes an overlap report again once the body is active.
      body->touching_.clear();
      continue;
    }
    const Collider* own = n->Get<Collider>();
    if (!own || !own->IsActiveAndEnabled()) {
      body->touching_.clear();
      continue;
    }
    Bounds ob = own->WorldBounds();
    // Drop the contacts that ended.
    std::erase_if(body->touching_, [&](const Collider* c) { return !c->IsActiveAndEnabled() || !Overlaps(ob, c->WorldBounds()); });
    // Report the ones that began, in registration order.
    for (size_t i = 0; i < colliders().size(); ++i) {
      Collider* c = colliders()[i];
      if (c == own || c->node() == n || c->node()->scene() != &scene || !c->IsActiveAndEnabled()) continue;
      if (std::find(body->touching_.begin(), body->touching_.end(), c) != body->touching_.end()) continue;
      if (!Overlaps(ob, c->WorldBounds())) continue;
      // Recorded before the handlers run, so the next Step finds it and stays silent.
      body->touching_.push_back(c);
      for (auto& comp : n->components())
        if (comp->IsActiveAndEnabled()) comp->OnTriggerEnter(c);
    }
  }
}

void Physics::Reset() {
  colliders().clear();
  bodies().clear();
}

const std::vector<Collider*>& Physics::Colliders() { return colliders(); }
