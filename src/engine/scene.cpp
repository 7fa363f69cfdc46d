#include "engine/scene.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/physics.h"

Scene* Scene::current_ = nullptr;

bool Component::IsActiveAndEnabled() const { return enabled && !destroyed_ && node_ && node_->ActiveInHierarchy(); }

Node::Node(std::string n) : name(std::move(n)) {}
Node::~Node() = default;

Node* Node::CreateChild(const std::string& childName) {
  auto child = std::make_unique<Node>(childName);
  Node* raw = child.get();
  raw->parent_ = this;
  raw->scene_ = scene_;
  children_.push_back(std::move(child));
  childPtrs_.push_back(raw);
  return raw;
}

Node* Node::FindChild(const std::string& childName) const {
  for (auto* c : childPtrs_)
    if (c->name == childName) return c;
  return nullptr;
}

namespace {
std::atomic<uint64_t> gNextStamp{1};

bool SamePlacement(const Vec3& p, const Quat& r, const Vec3& s, const Vec3& p0, const Quat& r0, const Vec3& s0) {
  // Bit for bit: -0 against 0 or a NaN just makes the matrices again.
  return std::memcmp(&p, &p0, sizeof p) == 0 && std::memcmp(&r, &r0, sizeof r) == 0 && std::memcmp(&s, &s0, sizeof s) == 0;
}
}  // namespace

void Node::Refresh() const {
  if (parent_) parent_->Refresh();
  bool localChanged = stamp_ == 0 || !SamePlacement(localPosition, localRotation, localScale, made_.position, made_.rotation, made_.scale);
  if (localChanged) {
    made_ = {localPosition, localRotation, localScale};
    local_ = TRS(localPosition, localRotation, localScale);
  }
  const uint64_t parentStamp = parent_ ? parent_->stamp_ : 0;
  if (!localChanged && parentStamp == parentStamp_) return;
  // The product is taken from this node outwards, as it always was, so that a kept matrix and
  // a fresh one agree to the last bit (and seeded runs replay exactly).
  Mat4 m = local_;
  for (const Node* p = parent_; p; p = p->parent_) m = p->local_ * m;
  world_ = m;
  parentStamp_ = parentStamp;
  stamp_ = gNextStamp.fetch_add(1, std::memory_order_relaxed);
}

Vec3 Node::Position() const {
  if (!parent_) return localPosition;
  parent_->Refresh();
  return TransformPoint(parent_->world_, localPosition);
}

void Node::SetPosition(const Vec3& world) {
  if (!parent_) {
    localPosition = world;
    return;
  }
  parent_->Refresh();
  localPosition = TransformPoint(glm::inverse(parent_->world_), world);
}

Quat Node::Rotation() const {
  Quat q = localRotation;
  for (const Node* p = parent_; p; p = p->parent_) q = p->localRotation * q;
  return q;
}

void Node::SetRotation(const Quat& world) {
  Quat parentRot = parent_ ? parent_->Rotation() : Identity();
  localRotation = glm::normalize(glm::inverse(parentRot) * world);
}

void Node::SetActive(bool on) {
  if (on && !active_ && scene_) ++scene_->activations_;
  active_ = on;
}

bool Node::ActiveInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->active_) return false;
  return true;
}

void Node::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->node_ = this;
  components_.push_back(std::move(c));
  if (scene_) scene_->Register(raw);
  raw->Awake();
}

Scene::Scene() : root_(std::make_unique<Node>("Root")) {
  root_->scene_ = this;
  current_ = this;
}

Scene::~Scene() {
  for (auto* c : comps_)
    if (!c->destroyed_) {
      c->destroyed_ = true;
      c->OnDestroy();
    }
  comps_.clear();
  if (current_ == this) current_ = nullptr;
}

Node* Scene::CreateNode(const std::string& name, Node* parent) { return (parent ? parent : root_.get())->CreateChild(name); }

static Node* FindIn(Node* n, const std::string& name) {
  if (n->name == name) return n;
  for (auto* c : n->children())
    if (auto f = FindIn(c, name)) return f;
  return nullptr;
}

Node* Scene::Find(const std::string& name) const { return FindIn(root_.get(), name); }

void Scene::Register(Component* c) {
  c->order_ = nextOrder_++;
  comps_.push_back(c);
  pending_.push_back(c);
  // Room for every component in the hook lists, so that a pooled object waking in play
  // allocates nothing.
  for (auto* list : {&pendingDisabled_, &updates_, &lateUpdates_, &guis_}) list->reserve(comps_.capacity());
}

void Scene::AddStarted(Component* c) {
  // In the order the components were added, whenever each one starts.
  auto before = [](const Component* a, const Component* b) { return a->order_ < b->order_; };
  for (auto* list : {&updates_, &lateUpdates_, &guis_}) {
    if (!list->empty() && list->back()->order_ < c->order_) list->push_back(c);
    else list->insert(std::upper_bound(list->begin(), list->end(), c, before), c);
  }
}

void Scene::Unregister(Node* n) {
  for (auto& c : n->components_) {
    if (!c->destroyed_) {
      c->destroyed_ = true;
      c->OnDestroy();
    }
    for (auto* list : {&comps_, &pending_, &pendingDisabled_, &updates_, &lateUpdates_, &guis_}) std::erase(*list, c.get());
  }
  for (auto* child : n->childPtrs_) Unregister(child);
}

void Scene::Destroy(Node* n) {
  if (!n || n == root_.get() || !n->parent_) return;
  Unregister(n);
  Node* p = n->parent_;
  std::erase(p->childPtrs_, n);
  std::erase_if(p->children_, [n](const std::unique_ptr<Node>& u) { return u.get() == n; });
}

void Scene::DestroyLater(Node* n) {
  if (!n) return;
  n->SetActive(false);
  doomed_.push_back(n);
}

void Scene::RunStarts() {
  // A component waiting for its node (or an ancestor) to be activated cannot start before one
  // is: pooled objects sleep in pending_ by the hundred. With nothing added or activated since
  // the last look, only one that waited on its own flag can start, and those few are all that
  // is looked at until one of them is switched on.
  if (pending_.size() == pendingSeen_ && activations_ == activationsSeen_ &&
      std::none_of(pendingDisabled_.begin(), pendingDisabled_.end(), [](const Component* c) { return c->IsActiveAndEnabled(); }))
    return;
  activationsSeen_ = activations_;
  pendingDisabled_.clear();
  // Indexing, not iterators: a Start may add components.
  bool started = false;
  for (size_t i = 0; i < pending_.size(); ++i) {
    Component* c = pending_[i];
    if (c->started_) continue;
    if (c->IsActiveAndEnabled()) {
      c->started_ = true;
      started = true;
      AddStarted(c);
      c->Start();
    } else if (!c->enabled || c->destroyed_) {
      pendingDisabled_.push_back(c);
    }
  }
  if (started) std::erase_if(pending_, [](const Component* c) { return c->started_; });
  // A Start may have switched on one that was passed before it.
  std::erase_if(pendingDisabled_, [](const Component* c) { return c->started_; });
  pendingSeen_ = pending_.size();
}

void Scene::Frame() {
  current_ = this;
  if (!doomed_.empty()) {
    auto doomed = std::move(doomed_);
    doomed_.clear();
    for (Node* n : doomed) Destroy(n);
  }
  RunStarts();
  bool hollow = false;
  for (size_t i = 0; i < updates_.size(); ++i) {
    Component* c = updates_[i];
    if (c->started_ && c->IsActiveAndEnabled()) {
      c->Update();
      hollow |= (c->hollow_ & Component::kNoUpdate) != 0;
    }
  }
  if (hollow) std::erase_if(updates_, [](const Component* c) { return (c->hollow_ & Component::kNoUpdate) != 0; });
  Physics::Step(*this);
  hollow = false;
  for (size_t i = 0; i < lateUpdates_.size(); ++i) {
    Component* c = lateUpdates_[i];
    if (c->started_ && c->IsActiveAndEnabled()) {
      c->LateUpdate();
      hollow |= (c->hollow_ & Component::kNoLateUpdate) != 0;
    }
  }
  if (hollow) std::erase_if(lateUpdates_, [](const Component* c) { return (c->hollow_ & Component::kNoLateUpdate) != 0; });
}

void Scene::GUI() {
  current_ = this;
  bool hollow = false;
  for (size_t i = 0; i < guis_.size(); ++i) {
    Component* c = guis_[i];
    if (c->started_ && c->IsActiveAndEnabled()) {
      c->OnGUI();
      hollow |= (c->hollow_ & Component::kNoGui) != 0;
    }
  }
  if (hollow) std::erase_if(guis_, [](const Component* c) { return (c->hollow_ & Component::kNoGui) != 0; });
}

void Scene::SendFocus(bool focused) {
  for (size_t i = 0; i < comps_.size(); ++i)
    if (comps_[i]->IsActiveAndEnabled()) comps_[i]->OnApplicationFocus(focused);
}

void Scene::SendPause(bool paused) {
  for (size_t i = 0; i < comps_.size(); ++i)
    if (comps_[i]->IsActiveAndEnabled()) comps_[i]->OnApplicationPause(paused);
}
