#pragma once
// The scene graph: nodes with a local placement, children and components, and the scene that
// runs the components' hooks in a fixed order each frame:
//   Start (once, before a component's first frame), Update, physics overlaps, LateUpdate, OnGUI.
// Awake runs when a component is added. Components are updated in the order they were added.
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/math.h"

class Node;
class Scene;
class Collider;

class Component {
 public:
  virtual ~Component() = default;
  Node* node() const { return node_; }
  // Whether the hooks run: the component is enabled and its node is active in the hierarchy.
  bool IsActiveAndEnabled() const;
  bool enabled = true;

  // Hooks. Each is called by the scene; the default does nothing. The defaults of the three
  // per-frame hooks also note that they are the defaults, so the scene stops calling them: most
  // components (renderers, volumes, markers) have no per-frame work, and a street holds
  // hundreds of them.
  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() { hollow_ |= kNoUpdate; }
  virtual void LateUpdate() { hollow_ |= kNoLateUpdate; }
  virtual void OnGUI() { hollow_ |= kNoGui; }
  virtual void OnTriggerEnter(Collider* /*other*/) {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}

 private:
  friend class Node;
  friend class Scene;
  static constexpr uint8_t kNoUpdate = 1, kNoLateUpdate = 2, kNoGui = 4;
  Node* node_ = nullptr;
  bool started_ = false;
  bool destroyed_ = false;
  uint8_t hollow_ = 0;  // the per-frame hooks this component does not override
  uint64_t order_ = 0;  // when it was added to its scene: the order its hooks run in
};

class Node {
 public:
  explicit Node(std::string name = "Node");
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  std::string name;

  Scene* scene() const { return scene_; }
  Node* parent() const { return parent_; }
  const std::vector<Node*>& children() const { return childPtrs_; }

  // Creates a child with an identity local placement.
  Node* CreateChild(const std::string& childName);
  Node* FindChild(const std::string& childName) const;

  // Local placement.
  Vec3 localPosition{0.0f};
  Quat localRotation{1, 0, 0, 0};
  Vec3 localScale{1.0f};

  // World placement, computed through the parents. The matrices are kept between calls and
  // made again only when a local placement on the way to the root has changed since, so they
  // are the very values a fresh computation gives.
  Mat4 LocalMatrix() const {
    Refresh();
    return local_;
  }
  Mat4 WorldMatrix() const {
    Refresh();
    return world_;
  }
  Vec3 Position() const;
  void SetPosition(const Vec3& world);
  Quat Rotation() const;
  void SetRotation(const Quat& world);
  Vec3 Forward() const { return Rotate(Rotation(), {0, 0, 1}); }

  // Activation.
  bool activeSelf() const { return active_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool on);

  // Components.
  template <typename T, typename... Args>
  T* Add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  template <typename T>
  T* Get() const {
    for (auto& c : components_)
      if (auto p = dynamic_cast<T*>(c.get())) return p;
    return nullptr;
  }
  // The component on this node or the nearest ancestor that has one.
  template <typename T>
  T* GetInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (auto p = n->Get<T>()) return p;
    return nullptr;
  }
  template <typename T>
  void GetInChildren(std::vector<T*>& out) const {
    if (auto p = Get<T>()) out.push_back(p);
    for (auto* c : childPtrs_) c->GetInChildren(out);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  void Attach(std::unique_ptr<Component> c);
  // Brings local_ and world_ up to date with the placements of this node and its ancestors.
  void Refresh() const;
  // The local placement the kept matrices were made from; the fields are public, so a change
  // is found by comparing with it rather than announced.
  struct Placement {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };
  mutable Placement made_{Vec3(0.0f), Quat(1, 0, 0, 0), Vec3(1.0f)};
  mutable Mat4 local_{1.0f};
  mutable Mat4 world_{1.0f};
  // world_ was made with the parent's world matrix of stamp parentStamp_; stamp_ changes
  // whenever world_ is made again (0: never made).
  mutable uint64_t stamp_ = 0;
  mutable uint64_t parentStamp_ = 0;
  Scene* scene_ = nullptr;
  Node* parent_ = nullptr;
  bool active_ = true;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<Node*> childPtrs_;
  std::vector<std::unique_ptr<Component>> components_;
};

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The root holds every node of the scene.
  Node* root() { return root_.get(); }
  Node* CreateNode(const std::string& name, Node* parent = nullptr);
  Node* Find(const std::string& name) const;
  // Destroys a node and its subtree at once; their components get OnDestroy first.
  void Destroy(Node* n);
  // Destroys a node at the start of the next frame: safe from inside its own hooks.
  void DestroyLater(Node* n);

  // One frame of the hooks: Start for components new since the last frame, Update, the
  // physics overlap pass, LateUpdate. The time service must already have been stepped.
  void Frame();
  // The GUI pass: OnGUI of every live component.
  void GUI();
  void SendFocus(bool focused);
  void SendPause(bool paused);

  // The scene being run, for the few services that need it (physics, renderer lookups).
  static Scene* Current() { return current_; }

 private:
  friend class Node;
  void Register(Component* c);
  void Unregister(Node* n);
  void RunStarts();
  void AddStarted(Component* c);
  uint64_t nextOrder_ = 0;
  std::unique_ptr<Node> root_;
  // Every live component, in the order it was added; and the same order thinned to those that
  // have not started yet and to those started whose per-frame hooks are not yet known to be
  // empty, so a frame walks past no pooled object that never woke and no marker that has
  // nothing to do.
  std::vector<Component*> comps_;
  std::vector<Component*> pending_;
  // What the last look at pending_ left: how many it held, those that waited on their own
  // `enabled` flag (a field, so they are looked at every frame), and the node activations by
  // then. While none of that moves, the rest still wait for an activation.
  size_t pendingSeen_ = 0;
  std::vector<Component*> pendingDisabled_;
  uint64_t activations_ = 0, activationsSeen_ = ~uint64_t{0};
  std::vector<Component*> updates_, lateUpdates_, guis_;
  std::vector<Node*> doomed_;
  static Scene* current_;
};
