// The base of every behaviour attached to a scene object, with the hooks the frame loop calls.
#pragma once

namespace engine {

class Collider;
class GameObject;
class Transform;
struct Collision;

/// A behaviour on a GameObject. Every hook is a no-op by default. Broadcast messages (LoadEnd,
/// LoadMap, OnResize) are typed virtual calls delivered by Scene::Broadcast.
class Component {
 public:
  virtual ~Component() = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool v);
  /// Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Life cycle.
  virtual void Awake() {}
  virtual void Start() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Frame loop (engine/runtime/FrameLoop.cpp has the order and why).
  /// First of a frame's steps, before the fixed steps and every Update: network links apply the
  /// messages received since the last frame here, so everything after sees them.
  virtual void EarlyUpdate() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnGUI() {}

  // Physics events, after each fixed step (PhysicsWorld): to the components of both objects of a
  // contact (the body's object, or the collider's when it has no body). A trigger touching
  // anything sends the trigger hooks instead, with the other collider.
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider*) {}
  virtual void OnTriggerStay(Collider*) {}
  virtual void OnTriggerExit(Collider*) {}

  // Broadcast messages.
  virtual void LoadEnd() {}
  virtual void LoadMap() {}
  virtual void OnResize() {}
  /// The application went to the background (PAUSED: a minimised window, a hidden page or app)
  /// or came back; the window platform broadcasts it.
  virtual void OnApplicationPause(bool /*paused*/) {}

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;
};

}  // namespace engine
