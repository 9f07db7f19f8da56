// The set of live scene objects: the frame-loop passes, broadcasts and scene loading.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"

namespace engine {

/// All live objects, in creation order. Loading a scene destroys every object not marked to
/// survive loads and then builds the new scene with the builder registered for its name.
class Scene {
 public:
  using Builder = std::function<bool(const std::string& name)>;

  /// Keeps OBJ's root (and so OBJ) alive across scene loads.
  static void DontDestroyOnLoad(GameObject* obj);

  /// Loads the scene NAME: destroys the objects that do not survive, then asks the builders in
  /// registration order until one builds it. Returns false (and logs) when none knows the name.
  static bool Load(const std::string& name);
  /// Builds the scene NAME on top of the current one.
  static bool LoadAdditive(const std::string& name);
  /// Registers a builder; it returns true when it built the named scene.
  static void AddBuilder(Builder b);
  static const std::string& CurrentName();

  /// Calls HOOK on every component of every active root object and all objects below it.
  template <typename F>
  static void Broadcast(F&& hook) {
    for (GameObject* root : ActiveRoots()) BroadcastTo(root, hook);
  }

  /// Runs a frame-loop pass: HOOK on every enabled component of every object active in the
  /// hierarchy; components that have not started yet get Start first.
  static void RunPass(void (Component::*hook)());
  static void RunStarts();

  /// Deletes the objects destroyed during the frame.
  static void CollectDestroyed();
  /// Destroys and deletes every object, survivors included (tests, shutdown).
  static void Clear();

  static std::vector<GameObject*> Roots();
  static std::vector<GameObject*> ActiveRoots();
  static const std::vector<std::unique_ptr<GameObject>>& Objects();

 private:
  friend class GameObject;
  template <typename F>
  static void BroadcastTo(GameObject* obj, F& hook) {
    if (obj->IsDestroyed() || !obj->activeSelf()) return;
    size_t n = obj->components().size();
    for (size_t i = 0; i < n && i < obj->components().size(); ++i) hook(*obj->components()[i]);
    std::vector<Transform*> kids = obj->transform.children();
    for (Transform* t : kids) BroadcastTo(t->gameObject, hook);
  }
  static std::vector<std::unique_ptr<GameObject>>& Storage();
};

}  // namespace engine
