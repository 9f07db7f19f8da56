// The character screen's data: the five class perks, each class's perk levels and base values.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "game/economy/EconomyData.h"
#include "game/economy/PerkData.h"

/// The character screen (one instance, on the "GUI" object).
class GUIChar : public engine::Component {
 public:
  static inline GUIChar* cs = nullptr;
  static inline bool show = false;
  /// The perks (places 0..4 used), built once by InitPerks.
  static inline std::array<std::unique_ptr<PerkData>, PerkDataTree::kPlaces> perks;
  /// One tree per class 0..3; levels are written by the master server's upgrades message.
  static inline std::array<PerkDataTree, 4> perktree;
  /// The selected perk, or null, and its level when it was selected.
  static inline PerkData* currperk = nullptr;
  static inline int currperk_level = 0;
  /// The key that came with the upgrades message; sent when joining a game server.
  static inline std::string key;
  /// The purchase confirmation is open, and the currency chosen in it (-1 none).
  static inline bool showconfirm = false;
  static inline int currency = kCurrencyNone;

  // Class base values, indexed by class.
  std::array<int, 4> healthdata{};
  std::array<int, 4> armordata{};
  std::array<int, 4> speeddata{};

  GUIChar();
  void Awake() override;

  /// Shows or hides the screen; showing puts the current class's soldier into the scene.
  static void SetActive(bool v);
  /// The level of perk P for class C, kept within the perk's steps (0 for anything unknown).
  static int Level(int c, const PerkData& p);
  /// Whether perk P of class C waits for its predecessor's first level.
  static bool NeedsPrevious(int c, const PerkData& p);
  /// Coins and crystals of the step from LEVEL to LEVEL + 1 of P; false at the last step.
  static bool StepPrice(const PerkData& p, int level, int& coin, int& crystal);

  /// Builds the five perks and points the four trees at them, the first time; levels are kept.
  static void InitPerks();

  static void ResetStatics();
};
