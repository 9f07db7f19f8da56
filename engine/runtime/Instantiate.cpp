/*
 * Turns an ObjectTemplate, a flat list of nodes that refer to each other by index, into a live
 * hierarchy of game objects under an optional parent. Instantiate works in passes over that list:
 * it creates the objects, adds their components, records the rest poses of connected joints, and
 * only then gives the root its active state. Each pass relies on the one before, because bones,
 * joints and rest poses refer to objects and transforms set up earlier. AddCollider serves the
 * second pass, once for each collider description of a node.
 */
#include "engine/runtime/Instantiate.h"

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Components.h"
#include "engine/physics/Joint.h"
#include "engine/render/Billboard.h"
#include "engine/render/Components.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SceneEnvironment.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {

// Each case sets the fields of its own shape and leaves the new component in col, so the settings
// common to all shapes are written once after the switch.
void AddCollider(GameObject* go, const ColliderDesc& c, const MeshPtr& mesh) {
  Collider* col = nullptr;
  switch (c.type) {
    case ColliderDesc::Type::Box: {
      auto* b = go->AddComponent<BoxCollider>();
      b->size = c.size;
      col = b;
      break;
    }
    case ColliderDesc::Type::Sphere: {
      auto* s = go->AddComponent<SphereCollider>();
      s->radius = c.radius;
      col = s;
      break;
    }
    case ColliderDesc::Type::Capsule: {
      auto* k = go->AddComponent<CapsuleCollider>();
      k->radius = c.radius;
      k->height = c.height;
      k->direction = c.direction;
      col = k;
      break;
    }
    case ColliderDesc::Type::Mesh: {
      auto* m = go->AddComponent<MeshCollider>();
      // The mesh is the node's own, passed in by the caller, not part of the collider description.
      m->mesh = mesh;
      col = m;
      break;
    }
  }
  col->isTrigger = c.isTrigger;
  col->center = c.center;
}

}  // namespace

GameObject* Instantiate(const ObjectTemplate& t, GameObject* parent) {
  // Checked before any object exists, so a refused template leaves nothing behind. The indexing
  // below has no checks of its own and relies on this one.
  if (!t.Validate().empty()) return nullptr;
  // Parallel to t.nodes: made[i] is the object of node i, which turns any index in the template
  // into a pointer.
  std::vector<GameObject*> made(t.nodes.size(), nullptr);
  // The root stays inactive while the hierarchy is built, so that no component wakes before
  // the bones and children it may look up exist.
  GameObject* root = GameObject::Create(t.nodes[0].name, parent);
  root->SetActive(false);
  made[0] = root;
  for (size_t i = 1; i < t.nodes.size(); ++i) {
    // A parent must come before its children in the list: if node 3 named node 5 as its parent,
    // made[5] would still be null here.
    made[i] = GameObject::Create(t.nodes[i].name, made[static_cast<size_t>(t.nodes[i].parent)]);
    made[i]->SetActive(t.nodes[i].active);
  }
  // A separate pass, since a skin or joint may name a node later in the list, such as a mesh on
  // node 1 with a bone at node 4.
  for (size_t i = 0; i < t.nodes.size(); ++i) {
    const TemplateNode& n = t.nodes[i];
    GameObject* go = made[i];
    go->layer = n.layer;
    go->transform.localPosition = n.position;
    go->transform.localRotation = n.rotation;
    go->transform.localScale = n.scale;
    if (n.mesh) {
      if (n.skin >= 0) {
        const TemplateSkin& s = t.skins[static_cast<size_t>(n.skin)];
        auto* r = go->AddComponent<SkinnedMeshRenderer>();
        r->mesh = n.mesh;
        r->materials = n.materials;
        // Bones point to the transforms of this instance, so each copy follows its own skeleton.
        for (int j : s.joints) r->bones.push_back(&made[static_cast<size_t>(j)]->transform);
        r->inverseBindMatrices = s.inverseBindMatrices;
        r->rootBone = s.rootBone >= 0 ? &made[static_cast<size_t>(s.rootBone)]->transform : nullptr;
      } else {
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = n.mesh;
        r->materials = n.materials;
      }
    }
    for (const ColliderDesc& c : n.colliders) AddCollider(go, c, n.mesh);
    if (n.rigidbody) {
      const RigidbodyDesc& d = *n.rigidbody;
      auto* rb = go->AddComponent<Rigidbody>();
      rb->mass = d.mass;
      rb->isKinematic = d.isKinematic;
      rb->useGravity = d.useGravity;
      rb->drag = d.drag;
      rb->angularDrag = d.angularDrag;
      rb->freezePosition = d.freezePosition;
      rb->freezeRotation = d.freezeRotation;
      rb->continuous = d.continuous;
      rb->interpolate = d.interpolate;
    }
    for (const JointDesc& d : n.joints) {
      auto* j = go->AddComponent<Joint>();
      j->settings = d;
      // A negative index means no partner object: the joint is then tied to the world and gets no
      // rest pose below.
      j->connected = d.connectedNode >= 0 ? made[static_cast<size_t>(d.connectedNode)] : nullptr;
    }
    if (n.audio) {
      auto* a = go->AddComponent<AudioSource>();
      a->clip = n.audio->clip;
      a->volume = n.audio->volume;
      a->pitch = n.audio->pitch;
      a->loop = n.audio->loop;
      // Setting this after AddComponent is early enough only because the inactive root keeps the
      // source from waking.
      a->playOnAwake = n.audio->playOnAwake;
      a->spatialBlend = n.audio->spatialBlend;
      a->minDistance = n.audio->minDistance;
      a->maxDistance = n.audio->maxDistance;
    }
    if (n.light) {
      auto* l = go->AddComponent<Light>();
      l->color = n.light->color;
      l->intensity = n.light->intensity;
    }
    if (n.animator) {
      auto* a = go->AddComponent<Animator>();
      // An animator takes precedence: it receives the animation's clips, while playAutomatically
      // and defaultClip go unused.
      a->Setup(*n.animator, n.animation ? n.animation->clips : std::vector<AnimationClipPtr>{});
    } else if (n.animation) {
      auto* a = go->AddComponent<Animation>();
      for (const auto& c : n.animation->clips) a->AddClip(c);
      a->playAutomatically = n.animation->playAutomatically;
      // The lookup is by name among the clips just added, so it has to follow the loop.
      if (!n.animation->defaultClip.empty()) a->clip = a->GetClip(n.animation->defaultClip);
    }
    if (n.billboard) go->AddComponent<Billboard>()->desc = *n.billboard;
    if (n.particles) go->AddComponent<ParticleSystem>()->desc = *n.particles;
    if (n.environment) go->AddComponent<SceneEnvironment>()->desc = *n.environment;
  }
  // Joints between bones rest in the template's pose, whatever pose the bones are given before
  // they first step (a joint to the world rests where the object is when it first steps).
  for (GameObject* go : made)
    for (const auto& c : go->components())
      if (auto* j = dynamic_cast<Joint*>(c.get()); j && j->connected) {
        Transform& a = go->transform;
        Transform& b = j->connected->transform;
        glm::quat qb = glm::normalize(b.rotation());
        j->restRotation = glm::inverse(qb) * glm::normalize(a.rotation());
        // The offset is expressed in the partner's rotated frame, without its scale. With the
        // partner at (1,0,0) turned 90 degrees about Z and this object at (1,2,0), the difference
        // (0,2,0) becomes (2,0,0).
        j->restPosition = glm::inverse(qb) * (a.position() - b.position());
        j->hasRestPose = true;
      }
  // Must stay last, since activation may wake components that read the fields and rest poses set
  // above. A template whose root is inactive is returned inactive.
  root->SetActive(t.nodes[0].active);
  return root;
}

}  // namespace engine
