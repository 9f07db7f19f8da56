/*
 * Creates, finds, activates and destroys scene objects, and calls their components' life cycle
 * hooks. Create puts an object both in Scene's storage, which owns it, and in a registry by
 * number, through which handles resolve. Changes to an object's active flag, a component's enabled
 * flag or its component list all end in RefreshActivity, which compares the wanted state with the
 * per-component flags and calls only the hooks due. Destroy runs the closing hooks at once but
 * only marks the object, which stays in storage until deleted.
 */
#include "engine/scene/GameObject.h"

#include <unordered_map>

#include "engine/core/Routine.h"
#include "engine/scene/Scene.h"

namespace engine {

Transform* Component::transform() const { return gameObject_ ? &gameObject_->transform : nullptr; }

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  if (gameObject_) gameObject_->RefreshActivity();
}

namespace {
// Every object that exists, by number; an object leaves it when it is deleted.
std::unordered_map<uint64_t, GameObject*>& Registry() {
  static std::unordered_map<uint64_t, GameObject*> r;
  return r;
}
// Starts at 1 because 0 stands for no object in ObjectHandle and FromId.
uint64_t nextId = 1;
}  // namespace

ObjectHandle::ObjectHandle(const GameObject* obj) : id_(obj ? obj->id() : 0) {}

GameObject* ObjectHandle::get() const { return GameObject::FromId(id_); }

GameObject* GameObject::FromId(uint64_t id) {
  if (id == 0) return nullptr;
  auto it = Registry().find(id);
  // A destroyed object stays registered until its destructor runs, so the flag is tested too.
  return it == Registry().end() || it->second->destroyed_ ? nullptr : it->second;
}

GameObject* GameObject::Create(const std::string& name, GameObject* parent) {
  std::unique_ptr<GameObject> obj(new GameObject());
  obj->name = name;
  obj->id_ = nextId++;
  Registry().emplace(obj->id_, obj.get());
  GameObject* raw = obj.get();
  Scene::Storage().push_back(std::move(obj));
  if (parent) raw->transform.SetParent(&parent->transform, false);
  return raw;
}

GameObject::~GameObject() {
  Registry().erase(id_);
  for (auto& c : components_) Routines::StopAll(c.get());
}

void GameObject::Destroy(GameObject* obj) {
  if (!obj || obj->destroyed_) return;
  // A copy, since each child's Destroy detaches it from this object's list.
  std::vector<Transform*> kids = obj->transform.children();
  for (Transform* t : kids) Destroy(t->gameObject);
  for (auto& c : obj->components_) {
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
    // A component whose object was never active has not been awoken and gets no OnDestroy.
    if (c->awoken_) c->OnDestroy();
    Routines::StopAll(c.get());
  }
  // Set after the hooks, so handles to this object still resolve inside them.
  obj->destroyed_ = true;
  obj->transform.SetParent(nullptr, false);
}

GameObject* GameObject::Find(const std::string& nameOrPath) {
  size_t slash = nameOrPath.find('/');
  // "a/b/c" looks up root "a", then passes "b/c" to its transform.
  if (slash != std::string::npos) {
    GameObject* root = FindRoot(nameOrPath.substr(0, slash));
    if (!root || !root->activeInHierarchy()) return nullptr;
    Transform* t = root->transform.Find(nameOrPath.substr(slash + 1));
    return t && t->gameObject->activeInHierarchy() ? t->gameObject : nullptr;
  }
  for (auto& o : Scene::Storage())
    if (!o->destroyed_ && o->name == nameOrPath && o->activeInHierarchy()) return o.get();
  return nullptr;
}

GameObject* GameObject::FindRoot(const std::string& name) {
  for (auto& o : Scene::Storage())
    if (!o->destroyed_ && !o->transform.parent() && o->name == name) return o.get();
  return nullptr;
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform; t; t = t->parent())
    if (!t->gameObject->active_) return false;
  return true;
}

void GameObject::SetActive(bool v) {
  if (active_ == v) return;
  active_ = v;
  RefreshActivity();
}

void GameObject::SetLayerRecursively(int l) {
  layer = l;
  for (Transform* t : transform.children()) t->gameObject->SetLayerRecursively(l);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  c->gameObject_ = this;
  components_.push_back(std::move(c));
  RefreshActivity();
}

void GameObject::RefreshActivity() {
  if (destroyed_) return;
  bool active = activeInHierarchy();
  size_t n = components_.size();
  // Components attached by a hook lie beyond n; Attach has already refreshed them.
  for (size_t i = 0; i < n && i < components_.size(); ++i) {
    Component* c = components_[i].get();
    // Awake needs only an active object: a disabled component is awoken too, but not enabled.
    if (active && !c->awoken_) {
      c->awoken_ = true;
      c->Awake();
    }
    bool shouldEnable = active && c->enabled_;
    if (shouldEnable && !c->enabledCalled_) {
      // Set before the call, so a nested refresh from inside the hook does not call it again.
      c->enabledCalled_ = true;
      c->OnEnable();
    } else if (!shouldEnable && c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
  }
  std::vector<Transform*> kids = transform.children();
  for (Transform* t : kids) t->gameObject->RefreshActivity();
}

}  // namespace engine
