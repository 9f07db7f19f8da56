// One player's avatar: the soldier of the player's class in its team's colours, the weapon models
// in its right hand, its sound source and hit boxes, and the bones a ragdoll copies.
#pragma once
#include <array>
#include <string>

#include "engine/scene/GameObject.h"

namespace engine {
class Animator;
class AudioSource;
class BoxCollider;
}  // namespace engine

/// The scene objects of one avatar, remembered by handle: each is null once destroyed. Built by
/// PLC::CreatePlayer, released by Clear.
class PlayerObject {
 public:
  /// The bones a ragdoll takes the pose of, below the avatar root (and below a ragdoll root).
  static constexpr int kBones = 11;
  static const std::array<const char*, kBones> kBonePaths;  // pelvis .. head
  static constexpr int kPelvis = 0, kSpine = 5, kHead = 10;
  static constexpr const char* kHandPath =
      "Bip001/Bip001 Pelvis/Bip001 Spine/Bip001 Spine1/Bip001 R Clavicle/Bip001 R UpperArm/Bip001 R Forearm/Bip001 R Hand";
  /// Class outfits by class id, and the shared body.
  static const std::array<const char*, 4> kClassMeshes;
  static constexpr const char* kBaseMesh = "Soldier_default";

  int index = 0;  // the roster slot
  int classid = 0;
  engine::ObjectHandle go;
  engine::ObjectHandle goHand, goHead;
  std::array<engine::ObjectHandle, 4> mesh{};
  engine::ObjectHandle basemesh;
  std::array<engine::ObjectHandle, 4> goPWeapon{};
  engine::ObjectHandle goMuzzle;
  bool hiderender = false;

  /// Components of the root (null once it is gone).
  engine::Animator* an() const;
  engine::AudioSource* audio() const;
  engine::BoxCollider* bc() const;
  engine::BoxCollider* bchead() const;

  /// Destroys the avatar and its weapon models.
  void Clear();
  /// Hides the body, the hit boxes, every weapon model and the muzzle flash.
  void HideRender();
  /// Shows the class's outfit and the body, hit boxes on (weapon models stay as they are).
  void ShowRender();
  /// Hit boxes on or off.
  void SetBC(bool val);
};
