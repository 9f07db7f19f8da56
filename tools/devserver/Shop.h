// The purchase rules of the master server: weapons, skins, weapon upgrade steps and class perk
// levels, with the catalogue's prices, currencies and level requirements.
#pragma once
#include <cstdint>
#include <string>

#include "tools/devserver/Account.h"

namespace devserver::shop {

inline constexpr int32_t kStartCoins = 20000;
inline constexpr int32_t kStartCrystals = 50;

enum class What { Inventory, Upgrades };

struct Result {
  bool ok = false;
  What changed = What::Inventory;  // which message to send back when ok
  std::string why;                 // the refusal, for the log
};

/// Applies the purchase (kind C, item IID, currency M) to ACC when the rules allow it; a
/// refused purchase leaves ACC exactly as it was.
Result Buy(Account& acc, int c, int32_t iid, int m);

/// A new account: the starting weapons (both prices 0) owned and the starting money.
Account NewAccount();

/// Number of steps of upgrade track TRACK of weapon WID (0 = the weapon has no such track).
int TrackSteps(int wid, int track);

}  // namespace devserver::shop
