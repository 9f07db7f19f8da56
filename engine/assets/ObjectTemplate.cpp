/*
 * Checks a template of nodes, skins and component settings, and builds live game objects from it.
 * Instantiate runs Validate first and makes nothing if that returns any text, so its later steps
 * index nodes and bones without checks of their own. Validate passes each node that has an
 * animator to ValidateAnimator, which resolves bone names through PathOf and FindNode. Nodes refer
 * to one another by index with parents before children, and the same index finds the object made
 * for a node.
 */
#include "engine/assets/ObjectTemplate.h"

#include <cmath>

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

// Walks down from the root one name at a time; the root's own name is not part of the path, so an
// empty path gives 0. For "Hips/Spine" it finds the child "Hips" of node 0, then the child "Spine"
// of that node. Returns -1 as soon as a name has no match.
int ObjectTemplate::FindNode(const std::string& path) const {
  if (nodes.empty()) return -1;
  int cur = 0;
  size_t start = 0;
  while (start < path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    int next = -1;
    // Among siblings of the same name the one with the lowest index wins.
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].parent == cur && nodes[i].name == part) {
        next = static_cast<int>(i);
        break;
      }
    if (next < 0) return -1;
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return cur;
}

// The reverse of FindNode: climbs the parents and puts each name in front, so Spine under Hips
// under the root gives "Hips/Spine". The root and an index out of range give an empty string. The
// climb ends because a valid parent has a lower index than its child.
std::string ObjectTemplate::PathOf(int i) const {
  std::string p;
  while (i > 0 && i < static_cast<int>(nodes.size())) {
    p = p.empty() ? nodes[i].name : nodes[i].name + "/" + p;
    i = nodes[i].parent;
  }
  return p;
}

// Returns an empty string for a usable template, otherwise the first problem found. The order
// matters: later checks index with values that earlier ones have tested.
std::string ObjectTemplate::Validate() const {
  if (nodes.empty()) return "no nodes";
  if (nodes[0].parent != -1) return "node 0 is not the root";
  for (size_t i = 0; i < nodes.size(); ++i) {
    const TemplateNode& n = nodes[i];
    // Node 3 may have only 0, 1 or 2 as its parent. This rules out cycles and lets Instantiate
    // create the objects in one forward pass.
    if (i > 0 && (n.parent < 0 || n.parent >= static_cast<int>(i))) return "node " + n.name + " comes before its parent";
    if (n.layer < 0 || n.layer > 31) return "node " + n.name + " has layer out of range";
    // A negative skin means the node has none.
    if (n.skin >= static_cast<int>(skins.size())) return "node " + n.name + " has an unknown skin";
    if (n.rigidbody) {
      const RigidbodyDesc& r = *n.rigidbody;
      // Written as negated comparisons so that NaN, which fails every comparison, is rejected too.
      if (!(r.mass > 0.0f && std::isfinite(r.mass)) || !(r.drag >= 0.0f && std::isfinite(r.drag)) ||
          !(r.angularDrag >= 0.0f && std::isfinite(r.angularDrag)))
        return "node " + n.name + " has a body with a bad mass or drag";
    }
    for (const JointDesc& j : n.joints) {
      if (!n.rigidbody) return "node " + n.name + " has a joint but no body";
      // A negative connectedNode ties the joint to the world and needs no second body.
      if (j.connectedNode >= static_cast<int>(nodes.size()) || j.connectedNode == static_cast<int>(i) ||
          (j.connectedNode >= 0 && !nodes[static_cast<size_t>(j.connectedNode)].rigidbody))
        return "node " + n.name + " has a joint to a node without a body";
      // One NaN or infinity among the terms makes the sum non-finite, so a single test covers them
      // all.
      float all = j.anchor.x + j.anchor.y + j.anchor.z + j.axis.x + j.axis.y + j.axis.z + j.swingAxis.x + j.swingAxis.y +
                  j.swingAxis.z + j.swing1 + j.swing2 + j.twist + j.lowerLimit + j.upperLimit;
      // A cone-twist joint needs two independent directions: axis (1,0,0) with swingAxis (2,0,0)
      // has a zero cross product and is refused.
      if (!std::isfinite(all) || glm::length(j.axis) < 1e-4f ||
          (j.type == JointDesc::Type::ConeTwist && glm::length(glm::cross(j.axis, j.swingAxis)) < 1e-4f))
        return "node " + n.name + " has a joint with bad axes";
      // Limits are in degrees. For the types other than cone-twist, -30 to 45 passes and 45 to -30
      // does not.
      bool limits = j.type == JointDesc::Type::ConeTwist
                        ? (j.swing1 >= 0 && j.swing1 <= 180 && j.swing2 >= 0 && j.swing2 <= 180 && j.twist >= 0 && j.twist <= 180)
                        : (j.lowerLimit >= -180 && j.lowerLimit <= j.upperLimit && j.upperLimit <= 180);
      if (!limits) return "node " + n.name + " has a joint with bad limits";
    }
    if (n.mesh) {
      const Mesh& m = *n.mesh;
      size_t nv = m.positions.size();
      // An empty array means the mesh lacks that attribute; weights and joints must be both
      // present or both absent.
      if ((!m.normals.empty() && m.normals.size() != nv) || (!m.uv.empty() && m.uv.size() != nv) ||
          (!m.colors.empty() && m.colors.size() != nv) || (!m.joints.empty() && m.joints.size() != nv) ||
          m.weights.size() != m.joints.size())
        return "mesh " + m.name + " has attribute arrays of different lengths";
      for (const auto& sub : m.submeshes) {
        if (sub.size() % 3 != 0) return "mesh " + m.name + " has a sub-mesh that is not triangles";
        for (uint32_t idx : sub)
          if (idx >= nv) return "mesh " + m.name + " indexes past its vertices";
      }
      if (n.skin >= 0) {
        // Vertex joints index the skin's own bone list, not the nodes: with 20 bones, 0 to 19 are
        // allowed. All four are tested, whatever their weights.
        size_t bones = skins[static_cast<size_t>(n.skin)].joints.size();
        for (const auto& j : m.joints)
          if (j.x >= bones || j.y >= bones || j.z >= bones || j.w >= bones) return "mesh " + m.name + " uses a missing bone";
      }
    }
  }
  // A separate loop, because the path lookups need every parent index to have been checked
  // already.
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].animator) {
      std::string why = ValidateAnimator(static_cast<int>(i));
      if (!why.empty()) return "animator of " + nodes[i].name + ": " + why;
    }
  for (const TemplateSkin& s : skins) {
    // Bones and matrices are paired by position in the two lists.
    if (s.inverseBindMatrices.size() != s.joints.size()) return "skin with mismatched inverse bind matrices";
    for (int j : s.joints)
      if (j < 0 || j >= static_cast<int>(nodes.size())) return "skin joint out of range";
    if (s.rootBone >= static_cast<int>(nodes.size())) return "skin root out of range";
  }
  return {};
}

// Expects a node that has an animator, in a template whose parents are already checked. Clips are
// looked up on this same node, and bone paths start from it. Returns the first problem, or an
// empty string.
std::string ObjectTemplate::ValidateAnimator(int node) const {
  const TemplateNode& n = nodes[static_cast<size_t>(node)];
  const AnimatorDesc& a = *n.animator;
  std::string base = PathOf(node);
  auto hasClip = [&](const std::string& c) {
    if (!n.animation) return false;
    for (const auto& k : n.animation->clips)
      if (k && k->name == c) return true;
    return false;
  };
  auto param = [&](const std::string& p) -> const AnimatorDesc::Parameter* {
    for (const auto& x : a.parameters)
      if (x.name == p) return &x;
    return nullptr;
  };
  // For a node at "Body", bone "Hips/Spine" is sought as "Body/Hips/Spine". At the root the base
  // is empty and no slash is added, since a leading slash would look for a child with an empty
  // name.
  auto hasBone = [&](const std::string& p) { return FindNode(base.empty() ? p : base + "/" + p) >= 0; };
  for (size_t i = 0; i < a.parameters.size(); ++i) {
    if (a.parameters[i].name.empty()) return "a parameter without a name";
    // Comparing with the earlier entries alone still meets each pair once.
    for (size_t j = 0; j < i; ++j)
      if (a.parameters[j].name == a.parameters[i].name) return "parameter " + a.parameters[i].name + " twice";
  }
  for (const auto& l : a.layers) {
    auto hasState = [&](const std::string& s) {
      for (const auto& st : l.states)
        if (st.name == s) return true;
      return false;
    };
    if (!std::isfinite(l.weight)) return "layer " + l.name + " has a weight that is not a number";
    // An empty default state is accepted.
    if (!l.defaultState.empty() && !hasState(l.defaultState)) return "layer " + l.name + " starts in a missing state";
    for (const auto& b : l.maskFrom)
      if (!hasBone(b)) return "layer " + l.name + " masks a missing bone " + b;
    for (const auto& b : l.maskBones)
      if (!hasBone(b)) return "layer " + l.name + " masks a missing bone " + b;
    for (size_t i = 0; i < l.states.size(); ++i) {
      const auto& s = l.states[i];
      if (s.name.empty()) return "layer " + l.name + " has a state without a name";
      for (size_t j = 0; j < i; ++j)
        if (l.states[j].name == s.name) return "state " + s.name + " twice in layer " + l.name;
      if (!std::isfinite(s.speed)) return "state " + s.name + " has a speed that is not a number";
      // Without blend entries the state plays its single clip, and its blend parameters are not
      // looked at.
      if (s.blend.empty()) {
        if (!hasClip(s.clip)) return "state " + s.name + " plays a missing clip " + s.clip;
        continue;
      }
      // Both axes must name an existing float parameter, even when the clips lie along one line.
      for (const auto* p : {param(s.blendX), param(s.blendY)})
        if (!p || p->isInt) return "blend state " + s.name + " needs float parameters";
      for (const auto& c : s.blend) {
        if (!hasClip(c.clip)) return "state " + s.name + " blends a missing clip " + c.clip;
        if (!std::isfinite(c.at.x) || !std::isfinite(c.at.y)) return "state " + s.name + " places a clip at no point";
      }
    }
    for (const auto& t : l.transitions) {
      // Unnamed states were refused above, so an empty from or to fails here as well.
      if (!hasState(t.from) || !hasState(t.to)) return "a transition of layer " + l.name + " names a missing state";
      // An empty condition is allowed and needs no parameter.
      if (!t.when.empty() && !param(t.when)) return "a transition tests a missing parameter " + t.when;
    }
  }
  return {};
}

namespace {

// Each case sets the fields of its own shape and leaves the collider in col for the shared fields
// below, so a new type needs a case that sets col. The mesh is used by the mesh type alone.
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
      m->mesh = mesh;
      col = m;
      break;
    }
  }
  col->isTrigger = c.isTrigger;
  col->center = c.center;
}

}  // namespace

// Returns the new root, or null with nothing created when the template is not valid. All objects
// are made first and given their components in a second pass, because bones and joints may refer
// to nodes later in the list.
GameObject* Instantiate(const ObjectTemplate& t, GameObject* parent) {
  if (!t.Validate().empty()) return nullptr;
  std::vector<GameObject*> made(t.nodes.size(), nullptr);
  // The root stays inactive while the hierarchy is built, so that no component wakes before
  // the bones and children it may look up exist.
  GameObject* root = GameObject::Create(t.nodes[0].name, parent);
  root->SetActive(false);
  made[0] = root;
  for (size_t i = 1; i < t.nodes.size(); ++i) {
    made[i] = GameObject::Create(t.nodes[i].name, made[static_cast<size_t>(t.nodes[i].parent)]);
    made[i]->SetActive(t.nodes[i].active);
  }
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
        // Keeps the order of the skin's list, which the vertex bone indices and the inverse bind
        // matrices rely on. The pointers lead to the transforms of the new objects, not to
        // template data.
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
      // The other object exists by now, but its Rigidbody may not have been added yet if its node
      // comes later.
      j->connected = d.connectedNode >= 0 ? made[static_cast<size_t>(d.connectedNode)] : nullptr;
    }
    if (n.audio) {
      auto* a = go->AddComponent<AudioSource>();
      a->clip = n.audio->clip;
      a->volume = n.audio->volume;
      a->pitch = n.audio->pitch;
      a->loop = n.audio->loop;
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
    // An animator takes precedence: the node's animation then supplies only its clips, and
    // playAutomatically and defaultClip go unused.
    if (n.animator) {
      auto* a = go->AddComponent<Animator>();
      a->Setup(*n.animator, n.animation ? n.animation->clips : std::vector<AnimationClipPtr>{});
    } else if (n.animation) {
      auto* a = go->AddComponent<Animation>();
      for (const auto& c : n.animation->clips) a->AddClip(c);
      a->playAutomatically = n.animation->playAutomatically;
      // The clip is looked up by name, so this must follow the AddClip calls.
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
        // Expresses this object's pose in the space of the connected one, which needs the local
        // transforms of all nodes and their parents set. With b at (0,1,0) turned 90 degrees about
        // Z and a at (0,3,0), the offset (0,2,0) becomes (2,0,0). Normalizing comes first because
        // rotating a vector by a quaternion assumes unit length.
        glm::quat qb = glm::normalize(b.rotation());
        j->restRotation = glm::inverse(qb) * glm::normalize(a.rotation());
        j->restPosition = glm::inverse(qb) * (a.position() - b.position());
        j->hasRestPose = true;
      }
  // Comes last, once components and rest poses are complete; a root marked inactive in the
  // template stays inactive.
  root->SetActive(t.nodes[0].active);
  return root;
}

}  // namespace engine
