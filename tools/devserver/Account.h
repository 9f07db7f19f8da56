// One player account of the master server: identity, profile, money, inventory and upgrades.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "game/economy/EconomyData.h"

namespace devserver {

/// Sizes of the perk and upgrade arrays exactly as the protocol carries them (the owned-flag
/// arrays have the catalogue's kWeaponPlaces and kSkinPlaces).
inline constexpr int kClasses = 4;
inline constexpr int kPerkPlaces = 8;  // per class; 0..4 used
inline constexpr int kTracks = kUpgradeTrackCount;  // per weapon: ammo, clip, dmg

struct Account {
  int32_t gid = 0;         // numeric game id (sent to the client, identifies the account everywhere)
  std::string uid;         // public account id of the sign-in reply
  std::string name;
  int32_t exp = 0, frags = 0, deaths = 0, gamewin = 0, gametotal = 0;
  int32_t coins = 0, crystals = 0;
  bool admin = false;
  std::array<uint8_t, kWeaponPlaces> weapons{};             // 1 = owned
  std::array<uint8_t, kSkinPlaces> skins{};                 // 1 = owned
  std::array<uint8_t, kClasses * kPerkPlaces> perks{};      // class * 8 + perk
  std::array<uint8_t, kWeaponPlaces * kTracks> upgrades{};  // weapon * 3 + {0 ammo, 1 clip, 2 dmg}

  uint8_t& Perk(int cls, int perk) { return perks[static_cast<size_t>(cls * kPerkPlaces + perk)]; }
  uint8_t Perk(int cls, int perk) const { return perks[static_cast<size_t>(cls * kPerkPlaces + perk)]; }
  uint8_t& Track(int wid, int track) { return upgrades[static_cast<size_t>(wid * kTracks + track)]; }
  uint8_t Track(int wid, int track) const { return upgrades[static_cast<size_t>(wid * kTracks + track)]; }
  bool operator==(const Account&) const = default;
};

/// Experience and levels: level L starts at BaseExp(L); the level is derived from exp alone.
namespace progress {
inline constexpr int kMaxLevel = 50;
/// Experience at which level L (1-based) starts: 0, 500, 1500, 3000, ... (500 x L(L-1)/2).
constexpr int32_t BaseExp(int level) { return 500 * (level - 1) * level / 2; }
constexpr int Level(int32_t exp) {
  int l = 1;
  while (l < kMaxLevel && exp >= BaseExp(l + 1)) ++l;
  return l;
}
/// Experience at which the next level starts. At the last level one more than exp, so that the
/// client's progress fraction (exp - base) / (next - base) never divides by zero.
constexpr int32_t NextExp(int32_t exp) {
  int l = Level(exp);
  return l < kMaxLevel ? BaseExp(l + 1) : exp + 1;
}
}  // namespace progress

}  // namespace devserver
