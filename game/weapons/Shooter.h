// The weapon component's catalogue: the 29 Weapon records built from the weapon table, and the
// operations that fill and upgrade them.
#pragma once
#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/weapons/AttackData.h"
#include "game/weapons/WeaponData.h"
#include "game/weapons/WeaponRig.h"

namespace engine {
class Animation;
class Transform;
class MeshRenderer;
}  // namespace engine

/// One weapon of the local player: its first-person model and the parts the game drives, its
/// sounds, slot and class, magazine, reserve and timings. The model is owned by the scene and
/// outlives map loads; the pointers to its parts are valid while `go` gives the model, and are
/// null while the weapon has no model.
class Weapon {
 public:
  Weapon(int idx, std::string weaponname, engine::GameObject* go, engine::Transform* tr,
         engine::Transform* trBC, engine::GameObject* goMuzzle, bool canfire, int slot, int classid,
         float reloadtime);

  int idx = 0;
  std::string weaponname;
  engine::ObjectHandle go;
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
  engine::Animation* wa = nullptr;

  /// The model while it exists, else null (every part pointer is then stale).
  engine::GameObject* model() const { return go.get(); }
  /// Makes clip NAME current and plays it from its start; false when the model lacks it.
  bool PlayClip(const std::string& name) const;
  /// Fills the magazine and the reserve to their upgraded sizes and renews both texts.
  void Refill();
};

/// What weapon NAME finds in the built-in data, looked up at the weapon's first build in a run
/// (that data does not change while the game runs, and the table is rebuilt on every return to
/// the menu): its model template, its sounds (once it has a model), and the name its model has in
/// a content pack, whose packs do change.
struct WeaponAssets {
  std::string name;
  std::string packModel;
  engine::ObjectTemplatePtr model;
  bool soundsLooked = false;
  std::array<engine::AudioClipPtr, 4> sounds;
};

/// The weapon component (one instance, on the boot object): the catalogue, the local player's
/// weapon in hand and its handling, run once a frame during a match. All state is static;
/// weapons are referred to by id (-1 = none), since InitWeapons builds the records anew.
class Shooter : public engine::Component {
 public:
  static inline Shooter* cs = nullptr;
  /// Index = weapon id; an entry is empty until InitWeapons has built it.
  static inline std::array<std::unique_ptr<Weapon>, kWeaponCount> weapon;
  /// Knife sounds shared by the three knives (null until loaded).
  static inline engine::AudioClipPtr knife_draw, knife_slash, knife_body, knife_wall;
  /// Blood splashes, muzzle templates by weapon class (index 5 the silent one) and the red dot.
  static inline std::array<engine::ObjectTemplatePtr, 5> blood;
  static inline std::array<engine::ObjectTemplatePtr, 7> pgoMuzzle;
  static inline engine::ObjectTemplatePtr p_dot;
  /// Glove materials by team (set 0 red, set 1 blue and nobody's), two materials each.
  static inline std::array<engine::MaterialPtr, 2> matHand0, matHand1;

  /// The local player's cameras, body and controller operations.
  static inline WeaponRig rig;

  // The weapon in hand and the loadout, by id (-1 = none).
  static inline int cw = -1, lastcw = -1;
  static inline int primary = -1, secondary = -1, special = -1, melee = -1;
  static inline float currattack = 0.0f, nextattack = 0.0f, nextattack2 = 0.0f;
  static inline bool hidebold = false;
  static inline std::vector<AttackData> attacklist;
  /// A special weapon is in use.
  static inline bool use = false;
  static inline bool inZoom = false;
  /// Scoping requested (the zoom key toggles it; the right mouse button holds it).
  static inline bool HoldZoom = false;
  /// One attack requested regardless of the aim (the fire key, the left mouse button).
  static inline bool forceattack = false;
  static inline bool inReload = false;
  /// 0 a full reload, 1 a single round.
  static inline int ReloadType = 0;
  static inline float reload_start = 0.0f, reload_end = 0.0f;
  static inline float muzzle_end = 0.0f;
  static inline bool muzzle_active = false;
  static inline float tSendUse = 0.0f, enduse = 0.0f;
  static inline bool senduse = false;
  static inline float targetzoom = 65.0f, nextzoom = 0.0f;
  static constexpr float kNormalFov = 65.0f;

  void Awake() override;
  /// Loads the shared sounds, effects and glove materials.
  void LoadEnd() override;
  /// The weapon step: keys, reload, zoom, throw, attack, muzzle, then the sway.
  void Update() override;

  /// The weapon in hand, or null.
  static Weapon* Current() { return Get(cw); }
  /// Loads the shared resources (idempotent; LoadEnd calls it).
  static void LoadShared();
  /// LoadShared has looked for the shared pieces (the built-in data does not change while the
  /// game runs, so what it did not find then will not appear later).
  static inline bool sharedLooked = false;
  /// InitWeapons has opened the weapons' sounds together.
  static inline bool soundsOpened = false;
  /// By weapon id, what its name finds in the built-in data, looked up at its first build.
  static inline std::array<WeaponAssets, kWeaponCount> assets;

  // Handling.
  static void SetWeapon(int w0, int w1, int w2, int w3, int s0, int s1, int s2, int s3);
  static void SelectWeapon(int id);
  static void SwapWeapon();
  /// The next (or previous) of the primary, the secondary and the melee weapon, round the ring;
  /// nothing while a special weapon is in use.
  static void CycleWeapon(bool next);
  static void SelectKnife();
  static void UseSpecial();
  static void UseSkill();
  static void StartReload();
  static void SetZoom(bool v, float zoomval, bool showweapon);
  static void StartWeaponIdle();
  /// The local player spawned with the loadout of record P (the controller has set the rig up
  /// and cleared inDeath first): guns filled, the primary in hand, the knife in the knife mode.
  static void Spawn(const struct Player& p);
  /// Player ID used class skill KIND: the assault's refill of the primary's reserve to AMMO (the
  /// local player's), the heavy's effect on the local camera, and the skill's effect at the
  /// player's feet.
  static void OnSkill(int id, int kind, int ammo);
  /// The local player died: scope off, weapon off, nothing in hand.
  static void OnDeath();
  /// Reads the keys and the mouse (selection, reload, skill, special, idle, fire and scope).
  static void UpdateKey();
  static void UpdateReload();
  static void UpdateZoom();
  static void UpdateThrow();
  static void UpdateAttack();
  static void UpdateMuzzle();
  /// The weapon in hand onto the weapon camera (dressed, its draw clip and sound) or off it.
  static void ShowWeapon(bool val);
  /// The skin SKINID's textures onto weapon W's model; refused for an id outside the catalogue.
  static void ApplySkin(Weapon& w);
  /// The pellets of weapon ID's shot.
  static int Pellets(int id) { return id == 2 || id == 11 || id == 21 ? 6 : 1; }
  /// The weapons with a scope or a red-dot sight.
  static bool Scoped(int id) { return id == 3 || id == 12 || id == 15 || id == 22 || id == 23 || id == 24; }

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
  /// Forgets the weapon in hand and destroys the model of every built entry (InitWeapons is
  /// always run after it).
  static void Clear();
  /// Marks every entry's applied skin as none, so the chosen skin is applied again when shown.
  static void ResetWeaponSkins();

  /// The weapon record of ID, or null when the id is out of range or the entry is empty.
  static Weapon* Get(int id);

  /// Empties the table and forgets the shared sounds (tests, shutdown).
  static void ResetStatics();
};
