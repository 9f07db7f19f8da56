// The inventory catalogue component: every weapon and skin a player can own, and the player's
// level, experience progress and statistics texts.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/scene/Component.h"
#include "game/net/MasterProtocol.h"
#include "game/economy/EconomyData.h"
#include "game/economy/SkinInv.h"
#include "game/economy/WeaponInv.h"

/// The catalogue (one instance, on the "GUI" object). The catalogue itself is fixed data built
/// once by PostAwake; the master server only writes ownership (`purch`), `key`, the statistics
/// (SetStats) and `level`.
class GUIInv : public engine::Component {
 public:
  static constexpr int kProgressImages = 21;

  static inline GUIInv* cs = nullptr;
  /// Index = weapon id (0..28 used); empty places stay null.
  static inline std::array<std::unique_ptr<WeaponInv>, kWeaponPlaces> weapon;
  /// Index = skin id (0..50 used); empty places stay null.
  static inline std::array<std::unique_ptr<SkinInv>, kSkinPlaces> skin;
  /// The inventory key that came with the inventory message; sent when joining a game server.
  static inline std::string key;
  static inline std::array<engine::TexturePtr, kProgressImages> tProgress;
  /// Index of the experience progress image, 0..20.
  static inline int progress = 0;
  /// The player's level; prices and requirements compare with it.
  static inline int level = 1;
  /// Pop-in animation of the loadout list's pictures, per weapon id: scale 0..1 and the game
  /// time from which it grows.
  static inline std::array<float, kWeaponPlaces> wscale{};
  static inline std::array<float, kWeaponPlaces> wtime{};

  /// Statistics texts (see SetStats); indices 0..8 are used.
  std::array<std::string, 10> sStats;
  std::string sStat, sFrags, sDeaths, sKD, sGames, sWinrate;

  /// Builds the catalogue (once), sets the overridden shown names, then LoadLang(). When the
  /// content-loaded broadcast came before (an empty start-up queue), it also does now what that
  /// broadcast could not do on an empty catalogue: icons, figures, upgrade steps, default loadouts.
  void PostAwake();
  void LoadLang();
  /// Content loaded: progress images, then the icons of every weapon and skin.
  void LoadEnd() override;
  /// Looks up the icon of every weapon and skin again.
  static void LoadIcons();

  /// The shown figures of every weapon, from the weapon table's base values.
  static void SetTTX();
  /// The upgrade steps of every weapon.
  static void SetUpgrade();

  /// The first weapon named exactly WEAPONNAME, or null.
  static WeaponInv* GetWeaponByName(const std::string& weaponname);
  /// The weapon of ID, or null when the id is out of range or its place is empty.
  static WeaponInv* GetWeapon(int id);
  /// The skin of ID, or null when the id is out of range or its place is empty.
  static SkinInv* GetSkin(int id);

  /// Fills sStats, `progress` and `level` from the statistics message.
  void SetStats(int exp, int frags, int deaths, int gamewin, int gametotal, int level, int nextexp, int baseexp);

  /// Whether the content-loaded broadcast has reached this component.
  static inline bool contentLoaded = false;

  // Handlers of the master link (main thread, from its dispatch).
  static void recv_stats(const mastermsg::RecvStats& m);
  static void recv_inv(const mastermsg::RecvInv& m);

  static void ResetStatics();
};
