#include "engine/physics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
std::vector<Collider*>& colliders() {
  static std::vector<Collider*> v;
  return v;
}
std::vector<Rigidbody*>& bodies() {
  static std::vector<Rigidbody*> v;
  return v;
}

// Faces that only touch do not overlap.
bool Overlaps(const Bounds& a, const Bounds& b) {
  Vec3 d = glm::abs(a.center - b.center);
  Vec3 e = a.extents + b.extents;
  return d.x < e.x && d.y < e.y && d.z < e.z;
}

Bounds Union(const Bounds& a, const Bounds& b) { return Bounds::FromMinMax(glm::min(a.Min(), b.Min()), glm::max(a.Max(), b.Max())); }

// The fraction of the move (0 to 1) at which a box starting at `from` and moving by d first
// overlaps `fixed`; negative when it never does during the move.
float EnterTime(const Bounds& from, const Vec3& d, const Bounds& fixed) {
  float t0 = 0.0f, t1 = 1.0f;
  for (int a = 0; a < 3; ++a) {
    float rel = from.center[a] - fixed.center[a];
    float e = from.extents[a] + fixed.extents[a];
    if (d[a] == 0.0f) {
      if (!(std::fabs(rel) < e)) return -1.0f;
      continue;
    }
    float ta = (-e - rel) / d[a];
    float tb = (e - rel) / d[a];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (!(t0 < t1)) return -1.0f;
  }
  return t0;
}

bool Registered(const Collider* c) { return std::find(colliders().begin(), colliders().end(), c) != colliders().end(); }

struct Enter {
  Collider* c;
  float t;
  bool insideAtEnd;
};
}  // namespace

void Collider::Awake() {
  colliders().reserve(256);
  colliders().push_back(this);
}

void Collider::OnDestroy() {
  std::erase(colliders(), this);
  for (auto* b : bodies()) std::erase(b->touching_, this);
}

void Rigidbody::MovePosition(const Vec3& world) {
  if (!moved_) moveFrom_ = node()->Position();
  moved_ = true;
  node()->SetPosition(world);
  moveTo_ = node()->Position();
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
  Vec3 c = glm::clamp(local, -h, h);
  return TransformPoint(m, c + center);
}

Bounds Collider::WorldBounds() const { return BoundsFor(node()->WorldMatrix()); }

Bounds BoxCollider::BoundsFor(const Mat4& m) const {
  Vec3 c = TransformPoint(m, center);
  Vec3 h = size * 0.5f;
  Vec3 e{0.0f};
  for (int axis = 0; axis < 3; ++axis) {
    Vec3 col = Vec3(m[axis]) * h[axis];
    e += glm::abs(col);
  }
  return {c, e};
}

void Physics::Step(Scene& scene) {
  // Indexing, not iterators: a handler may destroy bodies or volumes.
  for (size_t bi = 0; bi < bodies().size(); ++bi) {
    Rigidbody* body = bodies()[bi];
    Node* n = body->node();
    bool moved = body->moved_;
    body->moved_ = false;
    if (n->scene() != &scene || !body->IsActiveAndEnabled()) {
      body->touching_.clear();
      continue;
    }
    const Collider* own = n->Get<Collider>();
    if (!own || !own->IsActiveAndEnabled()) {
      body->touching_.clear();
      continue;
    }
    Bounds end = own->WorldBounds();
    // Sweep only a move that is still where MovePosition left it; anything placed since then
    // (a reset to the start line) is a jump, not a path.
    Vec3 d{0.0f};
    if (moved) {
      Vec3 now = n->Position();
      Vec3 off = now - body->moveTo_;
      if (glm::dot(off, off) <= 1e-10f * (1.0f + glm::dot(now, now))) d = body->moveTo_ - body->moveFrom_;
    }
    Bounds start{end.center - d, end.extents};
    Bounds swept = Union(start, end);

    // Staying inside is judged where the body ends up.
    std::erase_if(body->touching_, [&](const Collider* c) { return !c->IsActiveAndEnabled() || !Overlaps(end, c->WorldBounds()); });

    // The overlaps that began during the move, earliest first; ties keep registration order.
    std::array<Enter, kMaxEntersPerPass> enters;
    int count = 0;
    // Pooled objects are created one after another under one parent, so the parent's
    // activity and placement are worked out once per run of siblings.
    const Node* parent = nullptr;
    bool parentActive = true;
    Mat4 parentWorld{1.0f};
    bool haveParent = false;
    const auto& all = colliders();
    for (size_t i = 0; i < all.size(); ++i) {
      Collider* c = all[i];
      Node* cn = c->node();
      if (c == own || cn == n || !c->enabled || !cn->activeSelf() || cn->scene() != &scene) continue;
      if (!haveParent || cn->parent() != parent) {
        haveParent = true;
        parent = cn->parent();
        parentActive = !parent || parent->ActiveInHierarchy();
        parentWorld = parent ? parent->WorldMatrix() : Mat4(1.0f);
      }
      if (!parentActive) continue;
      Bounds cb = c->BoundsFor(parentWorld * cn->LocalMatrix());
      if (!Overlaps(swept, cb)) continue;
      float t = EnterTime(start, d, cb);
      if (t < 0.0f) continue;
      if (std::find(body->touching_.begin(), body->touching_.end(), c) != body->touching_.end()) continue;
      if (count == kMaxEntersPerPass) break;
      int at = count++;
      while (at > 0 && enters[at - 1].t > t) {
        enters[at] = enters[at - 1];
        --at;
      }
      enters[at] = {c, t, Overlaps(end, cb)};
    }

    for (int k = 0; k < count; ++k) {
      Collider* c = enters[k].c;
      // An earlier handler may have destroyed or switched off this volume, or the body.
      if (!Registered(c) || !c->IsActiveAndEnabled() || !body->IsActiveAndEnabled()) continue;
      // A volume passed through within the move is reported, but not kept as touching.
      if (enters[k].insideAtEnd) body->touching_.push_back(c);
      const auto& comps = n->components();
      for (size_t j = 0; j < comps.size(); ++j)
        if (comps[j]->IsActiveAndEnabled()) comps[j]->OnTriggerEnter(c);
      if (bi >= bodies().size() || bodies()[bi] != body) break;
    }
  }
}

void Physics::Reset() {
  colliders().clear();
  bodies().clear();
}

const std::vector<Collider*>& Physics::Colliders() { return colliders(); }
