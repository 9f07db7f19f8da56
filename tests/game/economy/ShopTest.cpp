/*
 * Checks the upgrade side of the weapon shop: how many steps a weapon has on its ammo, clip and
 * damage tracks, what the next one costs, and what hiding the shop clears. The selection lives in
 * statics of GUIWeapon: wpn is the weapon looked at, currupgrade the track chosen and wp the
 * levels bought, indexed by weapon id. The queries read these statics, so a test sets them before
 * it asks, and the fixture resets them after it.
 */
#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/economy/GUIInv.h"
#include "game/economy/GUIWeapon.h"

namespace {

// The catalogue with its upgrade steps and the three upgrade tracks.
struct Shop : ::testing::Test {
  GUIInv inv;
  void SetUp() override {
    inv.PostAwake();
    GUIInv::SetUpgrade();
    GUIWeapon::InitWeaponUpgrade();
  }
  void TearDown() override {
    GUIWeapon::ResetStatics();
    GUIInv::ResetStatics();
    engine::Scene::Clear();
  }
  static PerkData* Track(UpgradeTrack t) { return GUIWeapon::perks[static_cast<size_t>(t)].get(); }
};

}  // namespace

TEST_F(Shop, TracksChainAmmoClipDamageAndAreBuiltOnce) {
  PerkData* ammo = Track(UpgradeTrack::Ammo);
  PerkData* clip = Track(UpgradeTrack::Clip);
  PerkData* dmg = Track(UpgradeTrack::Damage);
  ASSERT_TRUE(ammo && clip && dmg);
  EXPECT_EQ(ammo->n, "AMMO");
  EXPECT_EQ(clip->n, "CLIP");
  EXPECT_EQ(dmg->n, "DAMAGE");
  EXPECT_EQ(ammo->prev, nullptr);
  EXPECT_EQ(clip->prev, ammo);
  EXPECT_EQ(dmg->prev, clip);
  EXPECT_EQ(dmg->id, 2);
  // maxlevel stays 0 on a track because the number of steps differs from weapon to weapon;
  // GetMaxLevel takes it from the weapon instead.
  EXPECT_EQ(dmg->maxlevel, 0);
  EXPECT_EQ(dmg->bonus, 0);
  EXPECT_EQ(dmg->PictureName(), "GUI/perks/perk_DAMAGE");
  GUIWeapon::currupgrade = dmg;
  GUIWeapon::InitWeaponUpgrade();
  EXPECT_EQ(Track(UpgradeTrack::Damage), dmg) << "a selected track stays valid";
}

TEST_F(Shop, LevelsAndStepCountsPerTrack) {
  struct Case {
    int weapon;
    int ammoSteps, clipSteps, dmgSteps;
  };
  const Case cases[] = {{0, 3, 2, 1}, {15, 3, 0, 2}, {20, 0, 0, 2}, {25, 3, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon);
    GUIWeapon::wpn = GUIInv::weapon[c.weapon].get();
    EXPECT_EQ(GUIWeapon::GetMaxLevel(0), c.ammoSteps);
    EXPECT_EQ(GUIWeapon::GetMaxLevel(1), c.clipSteps);
    EXPECT_EQ(GUIWeapon::GetMaxLevel(2), c.dmgSteps);
    EXPECT_EQ(GUIWeapon::GetMaxLevel(3), 0);
    GUIWeapon::currupgrade = Track(UpgradeTrack::Damage);
    EXPECT_EQ(GUIWeapon::GetMaxLevel(-1), c.dmgSteps) << "negative: the selected track";
    GUIWeapon::currupgrade = nullptr;
    EXPECT_EQ(GUIWeapon::GetMaxLevel(-1), 0);
  }

  GUIWeapon::wpn = GUIInv::weapon[0].get();
  // The three numbers are the ammo, clip and damage levels, read back below by track index 0, 1
  // and 2.
  GUIWeapon::wp[0] = WeaponUpgrades(3, 1, 0);
  EXPECT_EQ(GUIWeapon::GetCurrLevel(0), 3);
  EXPECT_EQ(GUIWeapon::GetCurrLevel(1), 1);
  EXPECT_EQ(GUIWeapon::GetCurrLevel(2), 0);
  EXPECT_EQ(GUIWeapon::GetCurrLevel(7), 0);
  GUIWeapon::currupgrade = Track(UpgradeTrack::Clip);
  EXPECT_EQ(GUIWeapon::GetCurrLevel(-1), 1);
  // wp[0] still holds ammo level 3 here, so the 0 comes from having no weapon selected.
  GUIWeapon::wpn = nullptr;
  EXPECT_EQ(GUIWeapon::GetCurrLevel(0), 0);
}

TEST_F(Shop, PriceOfTheNextStepDependsOnTrackAndLevel) {
  struct Case {
    UpgradeTrack track;
    WeaponUpgrades bought;
    const char* coin;
    const char* crystal;
  };
  const Case cases[] = {
      {UpgradeTrack::Ammo, {0, 0, 0}, "3000", "3"},      {UpgradeTrack::Ammo, {2, 0, 0}, "27000", "27"},
      {UpgradeTrack::Clip, {3, 1, 0}, "9000", "9"},      {UpgradeTrack::Damage, {0, 0, 0}, "9000", "9"},
      {UpgradeTrack::Damage, {0, 0, 1}, "18000", "18"},  {UpgradeTrack::Damage, {3, 2, 2}, "999000", "999"},
      {UpgradeTrack::Ammo, {3, 0, 0}, "-", "-"},  // the last step has no next price
  };
  for (const Case& c : cases) {
    GUIWeapon::currupgrade = Track(c.track);
    GUIWeapon::wp[9] = c.bought;
    // Both strings start as a dash in every round because GetPrice leaves them untouched when
    // there is no next price. Without the reset the last case would still show 999000 and 999 from
    // the one before.
    std::string coin = "-", crystal = "-";
    GUIWeapon::GetPrice(9, coin, crystal);
    EXPECT_EQ(coin, c.coin) << static_cast<int>(c.track);
    EXPECT_EQ(crystal, c.crystal) << static_cast<int>(c.track);
  }
  std::string coin = "-", crystal = "-";
  GUIWeapon::currupgrade = nullptr;
  GUIWeapon::GetPrice(9, coin, crystal);
  EXPECT_EQ(coin, "-") << "no track selected";
  GUIWeapon::currupgrade = Track(UpgradeTrack::Ammo);
  GUIWeapon::GetPrice(32, coin, crystal);
  GUIWeapon::GetPrice(-1, coin, crystal);
  EXPECT_EQ(coin, "-") << "a weapon id outside the table";
}

TEST_F(Shop, TheMagazineTrackIsShownForGunsOtherThanTheThreeSingleLoaders) {
  for (int id : {0, 1, 4, 14, 22, 28}) EXPECT_TRUE(GUIWeapon::HasClipTrack(*GUIInv::weapon[id])) << id;
  // Weapons 15 and 20 in this list are also the two that have no clip steps in
  // LevelsAndStepCountsPerTrack.
  for (int id : {15, 21, 23, 5, 17, 20}) EXPECT_FALSE(GUIWeapon::HasClipTrack(*GUIInv::weapon[id])) << id;
}

TEST_F(Shop, HidingClearsTheSelectionAndDestroysThePreview) {
  GUIWeapon::SetActive(true);
  EXPECT_TRUE(GUIWeapon::show);
  GUIWeapon::wpn = GUIInv::weapon[0].get();
  GUIWeapon::skin = GUIInv::skin[21].get();
  GUIWeapon::currupgrade = Track(UpgradeTrack::Ammo);
  GUIWeapon::go = engine::GameObject::Create("view_main_weapon_1");
  GUIWeapon::showconfirm = true;
  GUIWeapon::currency = kCurrencyCrystal;
  // The state is set to values unlike the defaults, here 140 against the 90 expected after hiding,
  // so that the checks below prove a reset.
  GUIWeapon::ry = 140.0f;
  // Kept because hiding sets go to null; the destroyed object can still be asked about its state
  // at this point.
  engine::GameObject* model = GUIWeapon::go;

  GUIWeapon::SetActive(false);
  EXPECT_FALSE(GUIWeapon::show);
  EXPECT_TRUE(model->IsDestroyed());
  EXPECT_EQ(GUIWeapon::go, nullptr);
  EXPECT_EQ(GUIWeapon::wpn, nullptr);
  EXPECT_EQ(GUIWeapon::skin, nullptr);
  EXPECT_EQ(GUIWeapon::currupgrade, nullptr);
  EXPECT_FALSE(GUIWeapon::showconfirm);
  EXPECT_EQ(GUIWeapon::currency, kCurrencyNone);
  EXPECT_EQ(GUIWeapon::ry, 90.0f);
}
