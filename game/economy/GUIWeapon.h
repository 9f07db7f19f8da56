// The weapon screen's data: the shown weapon, the upgrade tracks and the bought upgrade levels,
// upgrade prices and the pending purchase.
#pragma once
#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/scene/Component.h"
#include "game/net/MasterProtocol.h"
#include "game/economy/EconomyData.h"
#include "game/economy/PerkData.h"
#include "game/economy/WeaponUpgrades.h"

namespace engine {
class GameObject;
class MeshRenderer;
}  // namespace engine
class WeaponInv;
class SkinInv;

/// The weapon screen (one instance, on the "GUI" object).
class GUIWeapon : public engine::Component {
 public:
  static inline GUIWeapon* cs = nullptr;
  static inline bool show = false;
  /// The weapon shown, or null.
  static inline WeaponInv* wpn = nullptr;
  /// The skin selected on the model, or null.
  static inline SkinInv* skin = nullptr;
  /// The preview model's root object, or null.
  static inline engine::GameObject* go = nullptr;
  /// Preview turn angle in degrees.
  static inline float ry = 90.0f;
  /// The selected upgrade track (one of `perks`), or null.
  static inline PerkData* currupgrade = nullptr;
  /// The three upgrade tracks, built once by InitWeaponUpgrade.
  static inline std::array<std::unique_ptr<PerkData>, kUpgradeTrackCount> perks;
  /// Upgrade levels bought, per weapon id; written by the master server's upgrades message.
  static inline std::array<WeaponUpgrades, kWeaponPlaces> wp;
  static inline bool showconfirm = false;
  static inline int currency = kCurrencyNone;
  static inline engine::MeshRenderer* mrGun = nullptr;
  static inline engine::MeshRenderer* mrButt = nullptr;
  static inline engine::TexturePtr orgtex, orgtex2;
  static inline glm::vec2 scroll{0.0f};

  void Awake() override;

  /// Shows or hides the screen; hiding destroys the preview model and clears the selection.
  static void SetActive(bool v);
  /// Builds the three upgrade tracks the first time.
  static void InitWeaponUpgrade();

  /// Bought level of track ID (0 ammunition, 1 magazine, 2 damage) of the shown weapon; a
  /// negative ID means the selected track; 0 for anything else or with no weapon shown.
  static int GetCurrLevel(int currperk_id);
  /// Number of steps of track ID of the shown weapon (negative: the selected track).
  static int GetMaxLevel(int currperk_id);
  /// Prices of the next step of the selected track for weapon WID; leaves both texts as they
  /// are when no track 0..2 is selected, WID is out of range or the track is at its last step.
  static void GetPrice(int wid, std::string& sCoin, std::string& sCrystal);

  /// Whether weapon W's shop shows the magazine track (slot 0/1 weapons other than 15, 21, 23).
  static bool HasClipTrack(const WeaponInv& w);

  // Handler of the master link (main thread, from its dispatch).
  static void recv_upgrades(const mastermsg::RecvUpgrades& m);

  static void ResetStatics();
};
