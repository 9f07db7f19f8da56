// Object templates: the data of a node hierarchy with meshes, skins, clips and the components
// its nodes carry, as a content pack holds it (engine/runtime/Instantiate.h builds scene objects
// from one).
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Environment.h"

namespace engine {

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
  float drag = 0.0f;          // linear: velocity *= 1 / (1 + drag * dt) each step
  float angularDrag = 0.05f;  // the same for the spin
  glm::bvec3 freezePosition{false};  // world axes X, Y, Z along which the body does not move
  glm::bvec3 freezeRotation{false};  // world axes about which it does not turn
  bool continuous = false;    // swept collision for fast movers (thrown objects)
  bool interpolate = false;   // rendered between fixed steps rather than at the last one
};

/// A joint from the body of its node to the body of another node (a ragdoll's bones). Anchor
/// and axes are in the node's own space; angles are degrees.
struct JointDesc {
  enum class Type { ConeTwist, Hinge };
  Type type = Type::ConeTwist;
  int connectedNode = -1;  // template node with the other body; -1 pins the body to the world
  glm::vec3 anchor{0.0f};
  glm::vec3 axis{1.0f, 0.0f, 0.0f};       // twist axis (cone-twist), hinge axis (hinge)
  glm::vec3 swingAxis{0.0f, 1.0f, 0.0f};  // first swing axis (cone-twist); made normal to axis
  float swing1 = 30.0f;                   // cone-twist: half-angle about swingAxis
  float swing2 = 30.0f;                   // cone-twist: half-angle about axis x swingAxis
  float twist = 20.0f;                    // cone-twist: half-angle about axis
  float lowerLimit = -45.0f;              // hinge: the range of the angle about axis
  float upperLimit = 45.0f;
  bool enableCollision = false;           // whether the two joined bodies collide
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

/// An animator: layers of named states that play the node's clips, driven by parameters.
struct AnimatorDesc {
  struct Parameter {
    std::string name;
    bool isInt = false;
    float value = 0.0f;
  };
  struct BlendClip {
    std::string clip;
    glm::vec2 at{0.0f};
  };
  struct State {
    std::string name;
    std::string clip;  // empty for a blend state
    float speed = 1.0f;
    bool loop = true;
    std::string blendX, blendY;  // float parameters of a blend state
    std::vector<BlendClip> blend;
  };
  struct Transition {
    enum class Op { None, Equal, NotEqual, Greater, Less };
    std::string from, to;
    std::string when;  // parameter, empty: no condition
    Op op = Op::None;
    float value = 0.0f;
    bool exit = false;   // also wait for the end of the state
    float fade = -1.0f;  // < 0: the animator's crossFade
  };
  struct Layer {
    std::string name;
    float weight = 1.0f;
    std::string defaultState;
    std::vector<std::string> maskFrom;   // bones counted with everything below them
    std::vector<std::string> maskBones;  // bones counted alone
    std::vector<State> states;
    std::vector<Transition> transitions;
  };
  float crossFade = 0.1f;
  std::vector<Parameter> parameters;
  std::vector<Layer> layers;
};

/// Colour of an effect's quad, how it is blended, and which texture it shows (null: a soft dot).
struct EffectLookDesc {
  TexturePtr texture;
  Material::Blend blend = Material::Blend::Additive;
};

struct BillboardDesc {
  enum class Align { Camera, Axis, Node };
  EffectLookDesc look;
  glm::vec4 color{1.0f};
  glm::vec2 size{1.0f};
  Align align = Align::Camera;
};

struct ParticlesDesc {
  EffectLookDesc look;
  bool alignNode = false;  // flat in the node's XY plane instead of facing the camera
  bool worldSpace = true;
  float duration = 1.0f;
  bool loop = false;
  int count = 10;
  float rate = 0.0f;
  int max = 64;
  glm::vec2 lifetime{1.0f, 1.0f};
  glm::vec2 speed{1.0f, 1.0f};
  glm::vec2 size{0.5f, 0.5f};
  std::vector<glm::vec4> colors{glm::vec4(1.0f)};
  float spread = 180.0f;
  float radius = 0.0f;
  float gravity = 0.0f;
  float drag = 0.0f;
  float stretch = 0.0f;
  bool spin = false;
};

/// A scene's look: the sky a camera with the sky clear shows, fog and ambient light; applied
/// while the node that carries it is active.
struct EnvironmentDesc {
  std::optional<SkySettings> sky;
  std::optional<FogSettings> fog;
  std::optional<glm::vec4> ambientSky, ambientEquator, ambientGround;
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
  std::vector<JointDesc> joints;
  std::optional<AudioSourceDesc> audio;
  std::optional<LightDesc> light;
  std::optional<AnimationDesc> animation;  // the node's clips (and its clip player unless animated by `animator`)
  std::optional<AnimatorDesc> animator;
  std::optional<BillboardDesc> billboard;
  std::optional<ParticlesDesc> particles;
  std::optional<EnvironmentDesc> environment;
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

 private:
  std::string ValidateAnimator(int node) const;
};
using ObjectTemplatePtr = std::shared_ptr<ObjectTemplate>;

}  // namespace engine
