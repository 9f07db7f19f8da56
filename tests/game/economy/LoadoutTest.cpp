/*
 * Checks how each class's weapons and skins are chosen, saved and restored. LoadSet puts in the
 * defaults from the catalogue, LoadSetPrefs then replaces them with saved ids that pass its
 * checks, and EquipWeapon changes the current slot and saves it. The loadouts hold pointers into
 * the catalogue, and the preference keys contain the account id, so catalogue and account must be
 * set first. All of this is static and is reset after each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "game/core/Main.h"
#include "game/economy/GUIInv.h"
#include "game/economy/GUIInv2.h"

using engine::Prefs;

namespace {

// The catalogue with the default loadouts, account 1234 and a preference file of its own.
struct Loadouts : ::testing::Test {
  // Process id and test name together give each test its own file, even when several run at once.
  std::string path = (std::filesystem::temp_directory_path() /
                      ("loadout_test_" + std::to_string(::getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                         .string();
  GUIInv inv;
  void SetUp() override {
    std::remove(path.c_str());
    Prefs::Open(path);
    // The id becomes part of the preference keys, so it is set before a test builds one.
    Main::uid = "1234";
    inv.PostAwake();
    // Needs the built catalogue; without it the slots stay null, as the last test shows.
    GUIInv2::LoadSet();
  }
  void TearDown() override {
    // The loadouts go before the catalogue, because their pointers refer to its entries.
    GUIInv2::ResetStatics();
    GUIInv::ResetStatics();
    Main::ResetStatics();
    std::remove(path.c_str());
  }
  // The id must be one the catalogue holds, because the entry is dereferenced unchecked.
  static void Own(int weapon) { GUIInv::weapon[weapon]->purch = true; }
  static void OwnSkin(int skin) { GUIInv::skin[skin]->purch = true; }
  static WeaponSet& Set(int c) { return GUIInv2::weaponset[c]; }
};

}  // namespace

TEST_F(Loadouts, DefaultsPerClassWithoutSkins) {
  const char* primaries[] = {"AK47", "MP5", "SPAS12", "L96"};
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    ASSERT_NE(Set(c).primary, nullptr);
    EXPECT_EQ(Set(c).primary->weaponname, primaries[c]);
    EXPECT_EQ(Set(c).secondary->weaponname, "COLT1911");
    EXPECT_EQ(Set(c).special->weaponname, "GRENADE");
    EXPECT_EQ(Set(c).melee->weaponname, "TACTICAL");
    for (int s = 0; s < 4; ++s) EXPECT_EQ(Set(c).SkinId(s), kNoSkin);
  }
  EXPECT_EQ(Set(2).WeaponId(kSlotPrimary), 2);
  EXPECT_EQ(Set(0).WeaponId(kSlotMelee), 17);
  // WeaponId shares the kNoSkin result for a slot that does not exist.
  EXPECT_EQ(Set(0).WeaponId(4), kNoSkin) << "a slot outside 0..3";
  EXPECT_EQ(Set(0).SkinId(-1), kNoSkin);
}

TEST_F(Loadouts, KeysNameClassSlotAndAccount) {
  // The account id closes the weapon key, and the skin key is the weapon key plus "_skin".
  EXPECT_EQ(GUIInv2::WeaponKey(2, kSlotPrimary), "weaponset_2_primary_1234");
  EXPECT_EQ(GUIInv2::WeaponKey(0, kSlotSecondary), "weaponset_0_secondary_1234");
  EXPECT_EQ(GUIInv2::WeaponKey(3, kSlotSpecial), "weaponset_3_special_1234");
  EXPECT_EQ(GUIInv2::SkinKey(1, kSlotMelee), "weaponset_1_melee_1234_skin");
}

TEST_F(Loadouts, SavedChoicesAreTakenOnlyWhenOwnedAndFitting) {
  struct Case {
    const char* what;
    int classid, slot, saved;
    bool owned;
    int expect;  // weapon id in the slot afterwards
  };
  const Case cases[] = {
      {"primary of the class", 0, kSlotPrimary, 9, true, 9},
      {"primary of another class", 0, kSlotPrimary, 1, true, 0},
      {"not owned", 0, kSlotPrimary, 13, false, 0},
      {"secondary for any class", 3, kSlotSecondary, 14, true, 14},
      {"special for any class", 1, kSlotSpecial, 20, true, 20},
      {"a weapon of another slot", 2, kSlotMelee, 4, true, 17},
      {"an id outside the catalogue", 0, kSlotSecondary, 30, true, 4},
      {"a negative id", 0, kSlotSpecial, -7, true, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Puts the defaults back, so that a weapon accepted in one case is not taken for the result of
    // the next.
    GUIInv2::LoadSet();
    for (auto& w : GUIInv::weapon)
      if (w) w->purch = false;
    // Ids 30 and -7 have no entry to mark. Those cases count as owned only in the table, and the
    // id itself must be refused.
    if (k.owned && GUIInv::GetWeapon(k.saved)) Own(k.saved);
    Prefs::DeleteAll();
    Prefs::SetInt(GUIInv2::WeaponKey(k.classid, k.slot), k.saved);
    GUIInv2::LoadSetPrefs();
    // A refused choice leaves the default: 0 for the primary of class 0, 4 for the secondary, 5
    // for the special and 17 for the melee slot.
    EXPECT_EQ(Set(k.classid).WeaponId(k.slot), k.expect);
  }
}

TEST_F(Loadouts, SavedSkinsMustBeOwnedAndBelongToTheSlotsWeapon) {
  Own(9);
  OwnSkin(13);  // M4A1 WOLF
  OwnSkin(21);  // AK47 BEAR
  Prefs::SetInt(GUIInv2::WeaponKey(0, kSlotPrimary), 9);
  Prefs::SetInt(GUIInv2::SkinKey(0, kSlotPrimary), 13);
  // Skin 13 belongs to weapon 9. Both are owned and saved, so both are accepted; the steps below
  // break one condition at a time.
  GUIInv2::LoadSetPrefs();
  EXPECT_EQ(Set(0).WeaponId(kSlotPrimary), 9);
  EXPECT_EQ(Set(0).SkinId(kSlotPrimary), 13);

  // The weapon changed later while the old weapon's skin stayed saved.
  Prefs::SetInt(GUIInv2::SkinKey(0, kSlotPrimary), 21);
  // Skin 21 is owned too, so the only reason to refuse it is that it belongs to weapon 0.
  GUIInv2::LoadSetPrefs();
  EXPECT_EQ(Set(0).WeaponId(kSlotPrimary), 9);
  EXPECT_EQ(Set(0).SkinId(kSlotPrimary), kNoSkin) << "a skin of another weapon is ignored";

  // An unowned skin of the right weapon.
  GUIInv::skin[13]->purch = false;
  Prefs::SetInt(GUIInv2::SkinKey(0, kSlotPrimary), 13);
  GUIInv2::LoadSetPrefs();
  EXPECT_EQ(Set(0).SkinId(kSlotPrimary), kNoSkin);

  // A saved skin whose weapon was refused: the skin does not go onto the default weapon.
  GUIInv::skin[13]->purch = true;
  GUIInv::weapon[9]->purch = false;
  // The slot still holds weapon 9 from the last load, so the defaults must be restored before the
  // refusal can show.
  GUIInv2::LoadSet();
  GUIInv2::LoadSetPrefs();
  EXPECT_EQ(Set(0).WeaponId(kSlotPrimary), 0);
  EXPECT_EQ(Set(0).SkinId(kSlotPrimary), kNoSkin);

  // A skin id outside the catalogue.
  Prefs::SetInt(GUIInv2::SkinKey(0, kSlotPrimary), 60);
  // The weapon is accepted again, which leaves the skin id as the only thing to refuse.
  GUIInv::weapon[9]->purch = true;
  GUIInv2::LoadSetPrefs();
  EXPECT_EQ(Set(0).SkinId(kSlotPrimary), kNoSkin);
}

TEST_F(Loadouts, AWeaponKeyWithoutSkinKeyLeavesNoSkin) {
  Own(9);
  OwnSkin(13);
  // Sets the slot directly, without saving, so that a skin is in place which the load has to
  // remove.
  Set(0).primary = GUIInv::weapon[9].get();
  Set(0).skin_primary = GUIInv::skin[13].get();
  Prefs::SetInt(GUIInv2::WeaponKey(0, kSlotPrimary), 9);
  GUIInv2::LoadSetPrefs();
  EXPECT_EQ(Set(0).WeaponId(kSlotPrimary), 9);
  EXPECT_EQ(Set(0).SkinId(kSlotPrimary), kNoSkin);
}

TEST_F(Loadouts, AnotherAccountsKeysAreNotRead) {
  Own(9);
  // The id is switched only to build the other account's key, then put back before loading.
  Main::uid = "999";
  Prefs::SetInt(GUIInv2::WeaponKey(0, kSlotPrimary), 9);
  Main::uid = "1234";
  GUIInv2::LoadSetPrefs();
  EXPECT_EQ(Set(0).WeaponId(kSlotPrimary), 0);
}

TEST_F(Loadouts, EquipSavesAndRestoreBringsItBackAfterReopen) {
  Own(22);
  OwnSkin(32);  // HK416 GOLD
  // EquipWeapon and ResetSkin take no class or slot and work on these two statics, so they must be
  // set first.
  GUIInv2::currclass = 0;
  GUIInv2::currslot = kSlotPrimary;
  GUIInv2::EquipWeapon(GUIInv::weapon[22].get());
  EXPECT_EQ(Prefs::GetInt("weaponset_0_primary_1234"), 22);
  Prefs::SetInt(GUIInv2::SkinKey(0, kSlotPrimary), 32);  // the weapon screen writes skins itself
  // Writes the values to disk; without it the reopened file might not hold them.
  ASSERT_TRUE(Prefs::Flush());

  Prefs::Open(path);
  // Returns the slot to weapon 0, so that finding 22 afterwards proves it came from the file.
  GUIInv2::LoadSet();
  GUIInv2::LoadSetPrefs();
  EXPECT_EQ(Set(0).WeaponId(kSlotPrimary), 22);
  EXPECT_EQ(Set(0).SkinId(kSlotPrimary), 32);

  // Clears the skin and its key for the current slot but keeps the weapon and its key.
  GUIInv2::ResetSkin();
  EXPECT_EQ(Set(0).SkinId(kSlotPrimary), kNoSkin);
  EXPECT_FALSE(Prefs::HasKey("weaponset_0_primary_1234_skin"));
  EXPECT_TRUE(Prefs::HasKey("weaponset_0_primary_1234"));
}

TEST_F(Loadouts, ThePreviewFollowsEverySlotButTheSpecialOne) {
  GUIInv2::currclass = 1;
  GUIInv2::currslot = kSlotSecondary;
  // Weapon 14 is not marked as owned here. Ownership is checked when saved choices are loaded, not
  // when a weapon is equipped.
  GUIInv2::EquipWeapon(GUIInv::weapon[14].get());
  EXPECT_EQ(GUIInv2::previewslot, kSlotSecondary);
  GUIInv2::currslot = kSlotSpecial;
  GUIInv2::EquipWeapon(GUIInv::weapon[6].get());
  EXPECT_EQ(GUIInv2::previewslot, kSlotSecondary) << "a grenade-slot weapon leaves the preview as it was";
  EXPECT_EQ(Set(1).WeaponId(kSlotSpecial), 6);
  GUIInv2::currslot = kSlotMelee;
  GUIInv2::EquipWeapon(GUIInv::weapon[18].get());
  EXPECT_EQ(GUIInv2::previewslot, kSlotMelee);
  GUIInv2::currslot = kSlotPrimary;
  // Null changes neither the slot nor the preview, so class 1 keeps its default primary, weapon 1.
  GUIInv2::EquipWeapon(nullptr);
  EXPECT_EQ(GUIInv2::previewslot, kSlotMelee);
  EXPECT_EQ(Set(1).WeaponId(kSlotPrimary), 1);
}

TEST_F(Loadouts, PopInRestartsForTheListedWeaponsOnly) {
  // Starts each scale at 1, so that a restarted entry stands out by its 0.
  GUIInv::wscale.fill(1.0f);
  engine::Time::time = 12.5f;
  GUIInv2::currclass = 1;
  GUIInv2::currslot = kSlotPrimary;
  GUIInv2::ResetFx();
  for (int i = 0; i < 29; ++i) {
    // For the primary slot the list holds only weapons of the current class, so primaries of other
    // classes must keep their scale.
    bool listed = GUIInv::weapon[i]->slot == 0 && GUIInv::weapon[i]->classid == 1;
    EXPECT_EQ(GUIInv::wscale[i], listed ? 0.0f : 1.0f) << i;
    if (listed) {
      EXPECT_EQ(GUIInv::wtime[i], 12.5f);
    }
  }
  // The fixture does not touch the clock, so it is put back here for later tests.
  engine::Time::Reset();
}

// Runs without the fixture, so no catalogue is built. The saved ids 9 and 13 then find no entry,
// and the slots must stay null.
TEST(LoadoutsEmptyCatalogue, NothingIsSetAndNothingBreaks) {
  std::string path = (std::filesystem::temp_directory_path() / ("loadout_empty_" + std::to_string(::getpid()))).string();
  Prefs::Open(path);
  Prefs::SetInt(GUIInv2::WeaponKey(0, kSlotPrimary), 9);
  Prefs::SetInt(GUIInv2::SkinKey(0, kSlotPrimary), 13);
  GUIInv2::LoadSet();
  GUIInv2::LoadSetPrefs();
  GUIInv2::ResetFx();
  EXPECT_EQ(GUIInv2::weaponset[0].primary, nullptr);
  EXPECT_EQ(GUIInv2::weaponset[0].skin_primary, nullptr);
  GUIInv2::ResetStatics();
  Prefs::DeleteAll();
  std::remove(path.c_str());
}
