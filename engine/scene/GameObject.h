// Scene objects: a name, a layer, an active flag, a Transform and components.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

class GameObject;

/// A reference to a scene object that stays safe across frames: it gives the object while it
/// lives and null once it is destroyed (or its scene unloaded). Keep these, not raw pointers,
/// wherever an object is remembered beyond the current call.
class ObjectHandle {
 public:
  ObjectHandle() = default;
  explicit ObjectHandle(const GameObject* obj);
  /// The object, or null when there is none or it has been destroyed.
  GameObject* get() const;
  explicit operator bool() const { return get() != nullptr; }
  GameObject* operator->() const { return get(); }
  uint64_t id() const { return id_; }
  void reset() { id_ = 0; }
  bool operator==(const ObjectHandle&) const = default;

 private:
  uint64_t id_ = 0;
};

/// A scene object. Objects are owned by the Scene and created only through GameObject::Create;
/// Destroy() removes one (with its children) at the end of the frame.
class GameObject {
 public:
  /// Creates an active object on layer 0, as a child of PARENT when given.
  static GameObject* Create(const std::string& name, GameObject* parent = nullptr);
  /// Marks OBJ and its children destroyed; they are deleted at the end of the frame.
  static void Destroy(GameObject* obj);
  /// The first live object named NAME that is active in the hierarchy, or, for a path "a/b",
  /// the descendant b of the root object a.
  static GameObject* Find(const std::string& nameOrPath);
  /// The first live root object named NAME, active or not.
  static GameObject* FindRoot(const std::string& name);

  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  int layer = 0;
  Transform transform{this};

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool v);
  bool IsDestroyed() const { return destroyed_; }
  /// This object's number, unique for the whole run (never reused).
  uint64_t id() const { return id_; }
  ObjectHandle handle() const { return ObjectHandle(this); }
  /// The live object numbered ID, or null.
  static GameObject* FromId(uint64_t id);

  /// Sets the layer of this object and of every descendant.
  void SetLayerRecursively(int layer);

  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }

  template <typename T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }

  template <typename T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* ch : transform.children())
      if (auto* t = ch->gameObject->GetComponentInChildren<T>()) return t;
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  friend class Component;
  GameObject() = default;
  void Attach(std::unique_ptr<Component> c);
  // Runs Awake/OnEnable or OnDisable on components after the hierarchy's activity changed.
  void RefreshActivity();

  std::vector<std::unique_ptr<Component>> components_;
  bool active_ = true;
  bool destroyed_ = false;
  bool survivesLoad_ = false;
  uint64_t id_ = 0;
};

}  // namespace engine
