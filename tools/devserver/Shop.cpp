/*
 * Checks purchases against the catalogue tables and applies them to an account. Buy picks a branch
 * by purchase kind, tests range, ownership and prerequisites, and then has Pay test the level and
 * the balance and take the price. All this works on a copy that replaces the caller's account only
 * after the last check. TrackSteps bounds the upgrade levels, and NewAccount grants the items that
 * Pay would refuse to sell because they have no price.
 */
#include "tools/devserver/Shop.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "game/economy/EconomyData.h"

namespace devserver::shop {
namespace {

// Reads the leading number of a price text: "250" gives 250. Empty, non-numeric or overflowing
// text gives 0, which Pay then refuses as having no price in that currency.
int ParsePrice(std::string_view s) {
  int v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() ? v : 0;
}

Result Refuse(std::string why) { return Result{false, What::Inventory, std::move(why)}; }

// Takes PRICE of currency M from ACC when it is there and the level allows it; coins need the
// item's level, crystals two levels less.
Result Pay(Account& acc, int m, int coin, int crystal, int level) {
  const int have = progress::Level(acc.exp);
  if (m == kCurrencyCoin) {
    // Zero or less means not sold for coins. Without this test a zero price would hand the item
    // out free and a negative one would add coins.
    if (coin <= 0) return Refuse("no coin price");
    if (have < level) return Refuse("level too low for coins");
    if (acc.coins < coin) return Refuse("not enough coins");
    acc.coins -= coin;
  } else if (m == kCurrencyCrystal) {
    if (crystal <= 0) return Refuse("no crystal price");
    // An item of level 10 can be had for crystals from level 8, but for coins only from level 10.
    if (have < level - 2) return Refuse("level too low for crystals");
    if (acc.crystals < crystal) return Refuse("not enough crystals");
    acc.crystals -= crystal;
  } else {
    return Refuse("unknown currency");
  }
  return Result{true, What::Inventory, {}};
}

bool NoClipTrack(int wid) {
  return std::find(kNoClipTrackWeapons.begin(), kNoClipTrackWeapons.end(), wid) != kNoClipTrackWeapons.end();
}

}  // namespace

// Counts the positive entries of the track, so steps of 5, 10, 0 give 2. An unknown weapon or
// track gives 0, so Buy can use the result as its range check too.
int TrackSteps(int wid, int track) {
  if (wid < 0 || wid >= static_cast<int>(kUpgradeSteps.size()) || track < 0 || track >= kUpgradeTrackCount) return 0;
  const UpgradeSteps& u = kUpgradeSteps[static_cast<size_t>(wid)];
  const auto& steps = track == 0 ? u.ammo : track == 1 ? u.clip : u.dmg;
  return static_cast<int>(std::count_if(steps.begin(), steps.end(), [](int v) { return v > 0; }));
}

Result Buy(Account& acc, int c, int32_t iid, int m) {
  Account next = acc;
  Result r;
  if (c == kBuyWeapon) {
    if (iid < 0 || iid >= static_cast<int>(kCatalogueWeapons.size())) return Refuse("unknown weapon");
    const CatalogueWeapon& w = kCatalogueWeapons[static_cast<size_t>(iid)];
    if (next.weapons[static_cast<size_t>(iid)]) return Refuse("weapon already owned");
    r = Pay(next, m, w.coin, w.crystal, w.level);
    if (!r.ok) return r;
    next.weapons[static_cast<size_t>(iid)] = 1;
    r.changed = What::Inventory;
  } else if (c == kBuySkin) {
    if (iid < 0 || iid >= static_cast<int>(kCatalogueSkins.size())) return Refuse("unknown skin");
    const CatalogueSkin& s = kCatalogueSkins[static_cast<size_t>(iid)];
    if (next.skins[static_cast<size_t>(iid)]) return Refuse("skin already owned");
    // Weapon ownership is tested before Pay, like the other prerequisites, so the refusal names
    // the real obstacle and not a lack of money.
    if (!next.weapons[static_cast<size_t>(s.wid)]) return Refuse("skin of a weapon not owned");
    r = Pay(next, m, s.coin, s.crystal, s.level);
    if (!r.ok) return r;
    next.skins[static_cast<size_t>(iid)] = 1;
    r.changed = What::Inventory;
  } else if (c >= BuyUpgradeKind(0) && c < BuyUpgradeKind(static_cast<int>(kCatalogueWeapons.size()))) {
    // Each weapon has a purchase kind of its own, so the kind carries the weapon and the item id
    // is free to carry the track.
    const int wid = c - BuyUpgradeKind(0);
    const int track = iid;
    const int steps = TrackSteps(wid, track);
    if (steps == 0) return Refuse("weapon has no such upgrade track");
    if (!next.weapons[static_cast<size_t>(wid)]) return Refuse("upgrade of a weapon not owned");
    const int level = next.Track(wid, track);
    // The stored level is the number of steps bought. With 3 steps, levels 0 to 2 may still buy,
    // and the level is also the index of the next step's price.
    if (level >= steps) return Refuse("upgrade track complete");
    // Guns with all three tracks buy them in order: magazine after ammunition, damage after magazine.
    const int slot = kCatalogueWeapons[static_cast<size_t>(wid)].slot;
    // One step of the previous track is enough; it need not be complete. Weapons in the no-clip
    // list are exempt, as they could never meet the rule for damage.
    if ((slot == 0 || slot == 1) && !NoClipTrack(wid) && track > 0 && next.Track(wid, track - 1) == 0)
      return Refuse("upgrade needs the previous track");
    const UpgradePrice& price = kUpgradePrices[static_cast<size_t>(track)][static_cast<size_t>(level)];
    r = Pay(next, m, ParsePrice(price.coin), ParsePrice(price.crystal), 0);
    if (!r.ok) return r;
    next.Track(wid, track) = static_cast<uint8_t>(level + 1);
    r.changed = What::Upgrades;
  } else if (c >= BuyPerkKind(0) && c < BuyPerkKind(kClasses)) {
    const int cls = c - BuyPerkKind(0);
    if (iid < 0 || iid >= static_cast<int>(kPerks.size())) return Refuse("unknown perk");
    const PerkSpec& p = kPerks[static_cast<size_t>(iid)];
    const int level = next.Perk(cls, iid);
    if (level >= p.maxlevel) return Refuse("perk complete");
    if (p.prev >= 0 && next.Perk(cls, p.prev) == 0) return Refuse("perk needs its predecessor");
    // One cost figure serves both currencies: a cost of 3 means 3000 coins or 3 crystals. The
    // level passed to Pay is 0, as for upgrades.
    const int factor = p.cost[static_cast<size_t>(level)];
    r = Pay(next, m, factor * 1000, factor, 0);
    if (!r.ok) return r;
    next.Perk(cls, iid) = static_cast<uint8_t>(level + 1);
    r.changed = What::Upgrades;
  } else {
    return Refuse("unknown purchase kind");
  }
  // The only write to the caller's account. Each refusal returns before it, so money and goods
  // change together or not at all.
  acc = next;
  return r;
}

Account NewAccount() {
  Account a;
  // Ownership is set by the entry's id, while Buy indexes by table position, so the two must agree
  // in the catalogue.
  for (const CatalogueWeapon& w : kCatalogueWeapons)
    if (w.coin == 0 && w.crystal == 0) a.weapons[static_cast<size_t>(w.id)] = 1;
  a.coins = kStartCoins;
  a.crystals = kStartCrystals;
  return a;
}

}  // namespace devserver::shop
