/*
 * Checks the weapon table that Shooter builds, row by row against kWeaponSpecs and the GUIInv
 * catalogue, and then what upgrades, sounds and skin resets do to it. Tests on the WeaponTable
 * fixture get a freshly built table and read it through W; the muzzle test needs no table, and
 * another runs on an emptied one. Table and catalogue are static state shared by the whole
 * process, so the fixture resets both after each of its tests. The upgrade tests set the effective
 * sizes (_clip, _ammo) against the base sizes (clip, ammo), which must stay as built.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/economy/EconomyData.h"
#include "game/economy/GUIInv.h"
#include "game/economy/Icons.h"
#include "game/weapons/Shooter.h"

namespace {

// The weapon table built, with the catalogue and its upgrade steps behind it.
struct WeaponTable : ::testing::Test {
  GUIInv inv;
  void SetUp() override {
    // The catalogue comes first, then its upgrade steps, then the table; PostAwake is called by
    // hand because no scene drives this object.
    inv.PostAwake();
    GUIInv::SetUpgrade();
    Shooter::InitWeapons();
  }
  void TearDown() override {
    Shooter::ResetStatics();
    // UpgradesWithoutACatalogueChangeNothing has reset the catalogue already, so a second reset
    // must be harmless.
    GUIInv::ResetStatics();
  }
  // Dereferences without a check: the id must be in range and its entry built.
  static Weapon& W(int id) { return *Shooter::weapon[static_cast<size_t>(id)]; }
};

}  // namespace

TEST_F(WeaponTable, EveryEntryIsBuiltAtItsIdWithItsTableValues) {
  for (int id = 0; id < kWeaponCount; ++id) {
    ASSERT_NE(Shooter::weapon[id], nullptr) << id;
    const Weapon& w = W(id);
    const WeaponSpec& s = kWeaponSpecs[id];
    EXPECT_EQ(s.id, id);
    EXPECT_EQ(w.idx, id);
    EXPECT_EQ(w.weaponname, s.name);
    EXPECT_EQ(w.clip, s.clip);
    EXPECT_EQ(w._clip, s.clip);
    EXPECT_EQ(w.ammo, s.ammo);
    EXPECT_EQ(w._ammo, s.ammo);
    EXPECT_EQ(w.currskinid, kNoSkin);
    EXPECT_EQ(w.sCurrclip, "0");
    // The two catalogues describe the same weapons: same model name, slot, magazine and reserve.
    const WeaponInv& inv = *GUIInv::weapon[id];
    EXPECT_EQ(w.weaponname, Icons::Lower(Icons::FirstWord(inv.weaponname))) << id;
    EXPECT_EQ(w.slot, inv.slot) << id;
    EXPECT_EQ(w.clip, inv.clip) << id;
    EXPECT_EQ(w.ammo, inv.ammo) << id;
    EXPECT_EQ(w.canfire, inv.slot != 2) << id << ": only the specials do not fire";
  }
}

TEST_F(WeaponTable, SpotRowsOfEveryOperation) {
  const Weapon& ak = W(0);
  EXPECT_TRUE(ak.canfire);
  EXPECT_EQ(ak.classid, 0);
  EXPECT_FLOAT_EQ(ak.firerate, 0.0774f);
  // With the quartering, 0.75 and 0.5 come from 3 and 2; shakeamount is kept whole.
  EXPECT_FLOAT_EQ(ak.shakex, 0.75f) << "shake x and y are stored quartered";
  EXPECT_FLOAT_EQ(ak.shakey, 0.5f);
  EXPECT_FLOAT_EQ(ak.shakeamount, 3.0f);
  EXPECT_EQ(ak.spread, glm::vec3(0.03f, 0.03f, 0.0f));
  EXPECT_EQ(ak.ppos, glm::vec3(-0.07f, 0.04f, 0.0f));
  EXPECT_EQ(ak.prot, glm::vec3(2.0f, -92.0f, -84.0f));
  EXPECT_EQ(ak.pscl, glm::vec3(1.25f));
  EXPECT_EQ(ak.cooldown, 0.0f);

  const Weapon& toz = W(21);
  EXPECT_EQ(toz.classid, 2);
  EXPECT_EQ(toz.clip, 2);
  EXPECT_FLOAT_EQ(toz.shakex, 5.0f);
  EXPECT_EQ(toz.spread, glm::vec3(0.011f, 0.011f, 0.0f));
  EXPECT_EQ(toz.pscl, glm::vec3(1.25f, 1.25f, 1.0f));

  const Weapon& shield = W(20);
  EXPECT_FALSE(shield.canfire);
  EXPECT_FLOAT_EQ(shield.cooldown, 12.0f);
  EXPECT_FLOAT_EQ(shield.senduse, 0.1f);
  EXPECT_FLOAT_EQ(shield.enduse, 0.45f);
  EXPECT_EQ(shield.shakeamount, 0.0f);

  const Weapon& grenade = W(5);
  EXPECT_FLOAT_EQ(grenade.cooldown, 11.0f);
  EXPECT_FLOAT_EQ(grenade.senduse, 0.4f);
  EXPECT_FLOAT_EQ(grenade.enduse, 0.75f);
  EXPECT_EQ(grenade.ppos, glm::vec3(0.0f)) << "specials 5-8 have no hand placement";
  EXPECT_EQ(grenade.pscl, glm::vec3(0.0f));
  EXPECT_FLOAT_EQ(W(6).senduse, 0.0f);
  EXPECT_FLOAT_EQ(W(7).cooldown, 10.0f);

  EXPECT_EQ(W(19).prot, glm::vec3(-196.593f, 160.564f, -156.182f));
  EXPECT_EQ(W(22).spread, glm::vec3(0.0f)) << "the red-dot rifle has no spread";
}

TEST_F(WeaponTable, ReloadTimesShakesAndSpreadsHoldForTheRightWeapons) {
  int shaken = 0;
  std::set<int> spread;
  for (int id = 0; id < kWeaponCount; ++id) {
    float want = id == 15 ? 4.0f : id == 21 ? 2.5f : 1.8f;
    EXPECT_FLOAT_EQ(W(id).reloadtime, want) << id;
    if (W(id).shakeamount != 0.0f) ++shaken;
    // Compared as a set below, so the order of kSpreadOrder does not matter; a weapon with zero
    // spread, such as 22, must be missing from it.
    if (W(id).spread != glm::vec3(0.0f)) spread.insert(id);
    EXPECT_EQ(W(id).spread.z, 0.0f);
  }
  EXPECT_EQ(shaken, 21);
  EXPECT_EQ(spread, std::set<int>(kSpreadOrder.begin(), kSpreadOrder.end()));
}

TEST(WeaponMuzzles, ClassTemplatesAndTheSilentOnes) {
  EXPECT_EQ(MuzzleTemplate(0, 0), "prefabs/muzzle_automatic_first");
  EXPECT_EQ(MuzzleTemplate(1, 1), "prefabs/muzzle_submachinegun_first");
  EXPECT_EQ(MuzzleTemplate(21, 2), "prefabs/muzzle_shotgun_first");
  EXPECT_EQ(MuzzleTemplate(3, 3), "prefabs/muzzle_sniper_first");
  EXPECT_EQ(MuzzleTemplate(4, 4), "prefabs/muzzle_handgun_first");
  // The id wins over the class: these three get the silent template although their own class is
  // passed.
  for (int id : {12, 13, 25})
    EXPECT_EQ(MuzzleTemplate(id, kWeaponSpecs[id].classid), "prefabs/muzzle_silent_first") << id;
  EXPECT_EQ(MuzzleTemplate(5, 5), "");
  EXPECT_EQ(MuzzleTemplate(17, 6), "");
  EXPECT_EQ(MuzzleTemplate(0, 9), "");
}

TEST_F(WeaponTable, UpgradesChangeTheEffectiveSizesOnly) {
  Shooter::SetWeaponDataUpgrades(0, 0, 0);
  EXPECT_EQ(W(0)._clip, 30);
  EXPECT_EQ(W(0)._ammo, 90);

  // The second argument is the magazine step, the third the reserve step: step 1 lifts 30 to 31
  // and step 0 leaves 90.
  Shooter::SetWeaponDataUpgrades(0, 1, 0);
  W(0).Refill();
  EXPECT_EQ(W(0).currclip, 31);
  EXPECT_EQ(W(0).sCurrclip, "31");
  EXPECT_EQ(W(0).currammo, 90);
  EXPECT_EQ(W(0).sCurrammo, "90");
  EXPECT_EQ(W(0).clip, 30) << "the base value stays";

  Shooter::SetWeaponDataUpgrades(1, 3, 2);
  EXPECT_EQ(W(1)._clip, 33);
  EXPECT_EQ(W(1)._ammo, 160);

  Shooter::SetWeaponDataUpgrades(15, 2, 1);  // MAUSER98K has no magazine track
  EXPECT_EQ(W(15)._clip, 5);
  EXPECT_EQ(W(15)._ammo, 30);

  Shooter::SetWeaponDataUpgrades(0, 7, 200);  // beyond the last step: the last step
  EXPECT_EQ(W(0)._clip, 32);
  EXPECT_EQ(W(0)._ammo, 128);

  // Nothing is expected of these ids directly; the calls must just return, and the rebuild below
  // must still give the base values.
  Shooter::SetWeaponDataUpgrades(30, 2, 2);
  Shooter::SetWeaponDataUpgrades(-1, 2, 2);
  Shooter::SetWeaponDataUpgrades(31, 1, 1);

  Shooter::InitWeapons();
  EXPECT_EQ(W(0)._clip, 30) << "rebuilding restores the base values";
  EXPECT_EQ(W(0)._ammo, 90);
  EXPECT_EQ(W(1)._clip, 30);
}

TEST_F(WeaponTable, UpgradesWithoutACatalogueChangeNothing) {
  // The table stays built while the catalogue behind it goes.
  GUIInv::ResetStatics();
  Shooter::SetWeaponDataUpgrades(0, 2, 2);
  EXPECT_EQ(W(0)._clip, 30);
  EXPECT_EQ(W(0)._ammo, 90);
}

TEST(WeaponTableEmpty, OperationsOnAnUnbuiltTableDoNothing) {
  // Clears what an earlier test in the process may have left, so that the entries really are null.
  Shooter::ResetStatics();
  Shooter::SetWeaponDataUpgrades(0, 1, 1);
  Shooter::SetWeaponData(3, 1, 1, 1.0f);
  Shooter::ResetWeaponSkins();
  Shooter::Clear();
  EXPECT_EQ(Shooter::Get(0), nullptr);
  EXPECT_EQ(Shooter::Get(29), nullptr);
}

TEST_F(WeaponTable, KnivesShareTheKnifeDrawSound) {
  Shooter::knife_draw = std::make_shared<engine::AudioClip>();
  // SetUp has built the table already; the knives take the clip while being built, so it is built
  // again.
  Shooter::InitWeapons();
  for (int id : {17, 18, 19}) EXPECT_EQ(W(id).sDraw, Shooter::knife_draw) << id;
  EXPECT_EQ(W(0).sDraw, nullptr);
}

TEST_F(WeaponTable, SkinResetMarksEveryEntryUnapplied) {
  W(3).currskinid = 12;
  W(18).currskinid = 2;
  Shooter::ResetWeaponSkins();
  for (int id = 0; id < kWeaponCount; ++id) EXPECT_EQ(W(id).currskinid, kNoSkin);
}
