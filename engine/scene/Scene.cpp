/*
 * Owns the game objects in one list and drives them. Destruction takes two steps: objects with
 * destroyed_ set stay allocated, skipped by the root queries and the passes, until
 * CollectDestroyed frees them. Load destroys the old roots before the registered builders add new
 * ones, so both can share the list until that collection.
 */
#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {
namespace {
std::vector<Scene::Builder> builders;
std::string currentName;
}  // namespace

std::vector<std::unique_ptr<GameObject>>& Scene::Storage() {
  static std::vector<std::unique_ptr<GameObject>> objects;
  return objects;
}

const std::vector<std::unique_ptr<GameObject>>& Scene::Objects() { return Storage(); }

void Scene::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  Transform* t = &obj->transform;
  while (t->parent()) t = t->parent();
  // Load tests this flag on roots only, so a mark left on a child would have no effect.
  t->gameObject->survivesLoad_ = true;
}

void Scene::AddBuilder(Builder b) { builders.push_back(std::move(b)); }

const std::string& Scene::CurrentName() { return currentName; }

bool Scene::Load(const std::string& name) {
  for (GameObject* root : Roots())
    if (!root->survivesLoad_) GameObject::Destroy(root);
  // Set before the builders run, so they already see the new name; it stays even when none of them
  // builds the scene.
  currentName = name;
  return LoadAdditive(name);
}

bool Scene::LoadAdditive(const std::string& name) {
  for (auto& b : builders)
    if (b(name)) return true;
  Log("Scene - no scene named {}", name);
  return false;
}

std::vector<GameObject*> Scene::Roots() {
  std::vector<GameObject*> out;
  for (auto& o : Storage())
    if (!o->destroyed_ && !o->transform.parent()) out.push_back(o.get());
  return out;
}

std::vector<GameObject*> Scene::ActiveRoots() {
  std::vector<GameObject*> out;
  for (auto& o : Storage())
    if (!o->destroyed_ && !o->transform.parent() && o->active_) out.push_back(o.get());
  return out;
}

namespace {
// Calls FN on every component of every live object that is active in the hierarchy, in creation
// order. Objects and components added meanwhile wait for the next pass; an object destroyed or
// deactivated by an earlier call is skipped from then on.
template <typename F>
void ForEachActiveComponent(std::vector<std::unique_ptr<GameObject>>& objs, F&& fn) {
  // Calls may grow the list and reallocate it, hence indices instead of iterators; the second
  // bound covers a list that shrank.
  size_t n = objs.size();
  for (size_t i = 0; i < n && i < objs.size(); ++i) {
    GameObject* o = objs[i].get();
    size_t m = o->components().size();
    for (size_t j = 0; j < m && j < o->components().size(); ++j) {
      if (o->IsDestroyed() || !o->activeInHierarchy()) break;
      fn(*o->components()[j]);
    }
  }
}
}  // namespace

void Scene::RunStarts() {
  ForEachActiveComponent(Storage(), [](Component& c) {
    if (c.enabled_ && !c.started_ && c.awoken_) {
      // Set before the call, so a nested RunStarts cannot start the component twice.
      c.started_ = true;
      c.Start();
    }
  });
}

void Scene::RunPass(void (Component::*hook)()) {
  ForEachActiveComponent(Storage(), [hook](Component& c) {
    // Unstarted components are passed over, so RunStarts has to come first.
    if (c.enabled_ && c.started_) (c.*hook)();
  });
}

void Scene::CollectDestroyed() {
  std::erase_if(Storage(), [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
}

void Scene::Clear() {
  for (GameObject* root : Roots()) GameObject::Destroy(root);
  CollectDestroyed();
  currentName.clear();
}

}  // namespace engine
