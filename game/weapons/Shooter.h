// The weapon component's catalogue: the 29 Weapon records built from the weapon table, and the
// operations that fill and upgrade them.
#pragma once
#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/scene/Component.h"
#include "game/weapons/WeaponData.h"

namespace engine {
class GameObject;
class Transform;
class MeshRenderer;
}  // namespace engine

/// One weapon of the local player: its first-person model and the parts the game drives, its
/// sounds, slot and class, magazine, reserve and timings. Model, sound and texture handles are
/// owned elsewhere (the scene, the assets) and are null while the weapon has no model.
class Weapon {
 public:
  Weapon(int idx, std::string weaponname, engine::GameObject* go, engine::Transform* tr,
         engine::Transform* trBC, engine::GameObject* goMuzzle, bool canfire, int slot, int classid,
         float reloadtime);

  int idx = 0;
  std::string weaponname;
  engine::GameObject* go = nullptr;
  engine::Transform* tr = nullptr;
  engine::Transform* trBoneCamera = nullptr;
  engine::GameObject* goMuzzle = nullptr;
  engine::GameObject* goMuzzle2 = nullptr;
  engine::GameObject* goHand = nullptr;
  engine::MeshRenderer* smrHand = nullptr;
  engine::AudioClipPtr sFire, sDraw, sReload, sReloadSingle;
  bool canfire = false;
  int slot = 0;
  int classid = 0;
  float reloadtime = 0.0f;
  engine::GameObject* goBolt = nullptr;
  engine::MeshRenderer* smrBolt = nullptr;
  glm::vec3 ppos{0.0f}, prot{0.0f}, pscl{0.0f};
  float shakex = 0.0f, shakey = 0.0f, shakeamount = 0.0f;
  int currclip = 0;
  int currammo = 0;
  std::string sCurrclip = "0";
  std::string sCurrammo = "0";
  int clip = 0, ammo = 0;
  int _clip = 0, _ammo = 0;
  float firerate = 0.0f;
  float cooldown = 0.0f;
  float senduse = 0.0f;
  float enduse = 0.0f;
  glm::vec3 spread{0.0f};
  engine::TexturePtr tex, tex2;
  int skinid = 255;
  int currskinid = 255;
  engine::MeshRenderer* smrGun = nullptr;
  engine::MeshRenderer* smrButt = nullptr;

  /// Fills the magazine and the reserve to their upgraded sizes and renews both texts.
  void Refill();
};

/// The weapon component (one instance, on the boot object). All catalogue state is static.
class Shooter : public engine::Component {
 public:
  static inline Shooter* cs = nullptr;
  /// Index = weapon id; an entry is empty until InitWeapons has built it.
  static inline std::array<std::unique_ptr<Weapon>, kWeaponCount> weapon;
  /// Knife sounds shared by the three knives (null until loaded).
  static inline engine::AudioClipPtr knife_draw, knife_slash, knife_body, knife_wall;

  void Awake() override;

  /// Builds every entry from the weapon table (base values, no upgrades).
  static void InitWeapons();
  /// Stores a new record for weapon ID at weapon[id], replacing any earlier one.
  static void CreateWeapon(int id, const std::string& weaponname, bool canfire, int slot, int classid,
                           float reloadtime);
  static void SetPWeaponTransform(int id, const glm::vec3& pos, const glm::vec3& rot, const glm::vec3& scl);
  /// Recoil shake per shot; x and y are stored quartered.
  static void SetWeaponShake(int id, float shakex, float shakey, float shakeamount);
  static void SetWeaponData(int id, int clip, int ammo, float firerate);
  static void SetWeaponData2(int id, float cooldown, float senduse, float enduse);
  /// Applies bought magazine and reserve levels (0 = none bought) from the catalogue's upgrade
  /// steps; ids outside the table, and weapons without a catalogue entry, are ignored.
  static void SetWeaponDataUpgrades(int id, int cliplevel, int ammolevel);
  /// Destroys the model of every built entry (InitWeapons is always run after it).
  static void Clear();
  /// Marks every entry's applied skin as none, so the chosen skin is applied again when shown.
  static void ResetWeaponSkins();

  /// The weapon record of ID, or null when the id is out of range or the entry is empty.
  static Weapon* Get(int id);

  /// Empties the table and forgets the shared sounds (tests, shutdown).
  static void ResetStatics();
};
