// Object templates: the data of a node hierarchy with meshes, skins, clips and the components
// its nodes carry, as a content pack holds it; Instantiate() builds scene objects from one.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"

namespace engine {

class GameObject;

struct ColliderDesc {
  enum class Type { Box, Sphere, Capsule, Mesh };
  Type type = Type::Box;
  bool isTrigger = false;
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};  // box
  float radius = 0.5f;   // sphere, capsule
  float height = 2.0f;   // capsule
  int direction = 1;     // capsule axis: 0 X, 1 Y, 2 Z
};

struct RigidbodyDesc {
  float mass = 1.0f;
  bool isKinematic = false;
  bool useGravity = true;
};

struct AudioSourceDesc {
  AudioClipPtr clip;  // may be null: the game assigns one later
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool playOnAwake = false;
  float spatialBlend = 0.0f;
  float minDistance = 1.0f;
  float maxDistance = 500.0f;
};

struct LightDesc {
  glm::vec4 color{1.0f};
  float intensity = 1.0f;
};

struct AnimationDesc {
  std::vector<AnimationClipPtr> clips;
  std::string defaultClip;  // the current clip after instantiation, empty for none
  bool playAutomatically = true;
};

/// One node. Nodes are stored parents first; node 0 is the root.
struct TemplateNode {
  std::string name;
  int parent = -1;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  int layer = 0;
  bool active = true;
  MeshPtr mesh;
  std::vector<MaterialPtr> materials;  // one per sub-mesh
  int skin = -1;                       // index into ObjectTemplate::skins: a skinned renderer
  std::vector<ColliderDesc> colliders;
  std::optional<RigidbodyDesc> rigidbody;
  std::optional<AudioSourceDesc> audio;
  std::optional<LightDesc> light;
  std::optional<AnimationDesc> animation;
};

struct TemplateSkin {
  std::vector<int> joints;  // node indices; bone i of the renderer
  std::vector<glm::mat4> inverseBindMatrices;
  int rootBone = -1;
};

struct ObjectTemplate {
  std::string name;
  std::vector<TemplateNode> nodes;
  std::vector<TemplateSkin> skins;

  /// Index of the node at PATH below the root ("MeshGun/Gun"; "" is the root), or -1.
  int FindNode(const std::string& path) const;
  /// The path of node I below the root.
  std::string PathOf(int i) const;
  /// Empty when the template is well formed, else what is wrong with it (parents after
  /// children, indices out of range, sub-mesh indices past the vertices ...).
  std::string Validate() const;
};
using ObjectTemplatePtr = std::shared_ptr<ObjectTemplate>;

/// Builds the scene objects of T below PARENT (or as a new root): every node with its
/// transform, layer and activity, MeshRenderer or SkinnedMeshRenderer (bones resolved to the
/// new transforms), colliders, Rigidbody, AudioSource, Light and Animation. Components wake once
/// the whole hierarchy exists. Returns the root object.
GameObject* Instantiate(const ObjectTemplate& t, GameObject* parent = nullptr);

}  // namespace engine
