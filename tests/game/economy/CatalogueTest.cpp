/*
 * Checks the shop catalogue: the weapon and skin tables, the figures and upgrade steps derived
 * from them, the player statistics texts and the choice of icons. PostAwake builds the tables with
 * names and prices, SetTTX and SetUpgrade then fill in the shown figures and steps, and LoadEnd
 * fetches the images through a replaceable texture lookup. The tables and that lookup are static,
 * so the fixture builds the catalogue before a test and resets both afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/state/Lang.h"
#include "game/economy/GUIInv.h"
#include "game/economy/Icons.h"

namespace {

// A built catalogue; statics are put back afterwards.
struct Catalogue : ::testing::Test {
  GUIInv inv;
  void SetUp() override { inv.PostAwake(); }
  void TearDown() override {
    GUIInv::ResetStatics();
    Icons::ResetStatics();
  }
};

// One expected catalogue row. The rows are filled by position and many neighbouring columns are
// plain ints, so two swapped columns would still compile; keep the order of the fields and of the
// values in step.
struct WeaponRow {
  int id;
  const char* name;
  const char* shown;
  int classid, slot, clip, ammo, dmg, coin, crystal, level, force;
  glm::vec3 pos, rot;
};

}  // namespace

TEST_F(Catalogue, EveryPlaceHoldsTheEntryOfItsIdAndTheRestAreEmpty) {
  for (int i = 0; i < kWeaponPlaces; ++i) {
    // Ids run without gaps, 0 to 28 for weapons and 0 to 50 for skins, and an entry's place in the
    // table equals its id. Places after these stay null.
    if (i < 29) {
      ASSERT_NE(GUIInv::weapon[i], nullptr) << i;
      EXPECT_EQ(GUIInv::weapon[i]->id, i);
      EXPECT_FALSE(GUIInv::weapon[i]->purch);
    } else {
      EXPECT_EQ(GUIInv::weapon[i], nullptr) << "an inventory byte for place " << i << " has nothing to mark";
    }
  }
  for (int i = 0; i < kSkinPlaces; ++i) {
    if (i < 51) {
      ASSERT_NE(GUIInv::skin[i], nullptr) << i;
      EXPECT_EQ(GUIInv::skin[i]->id, i);
    } else {
      EXPECT_EQ(GUIInv::skin[i], nullptr) << i;
    }
  }
  // The lookups give null for an id without an entry as well as for a negative one, so a caller
  // needs no range check of its own before testing for null.
  EXPECT_EQ(GUIInv::GetWeapon(30), nullptr);
  EXPECT_EQ(GUIInv::GetSkin(60), nullptr);
  EXPECT_EQ(GUIInv::GetWeapon(-1), nullptr);
  EXPECT_EQ(GUIInv::GetWeapon(32), nullptr);
  EXPECT_EQ(GUIInv::GetSkin(64), nullptr);
  EXPECT_EQ(GUIInv::cs, &inv);
}

TEST_F(Catalogue, WeaponRowsCarryEveryColumnInPlace) {
  const WeaponRow rows[] = {
      {0, "AK47", "AK47", 0, 0, 30, 90, 7, 0, 0, 0, 5, {0, 0, 2.3f}, {0, 0, 0}},
      {8, "CONTACT GRENADE", "CONTACT GRENADE", 5, 2, 1, 1, 65, 3000, 10, 0, 15, {0, 0, 1.5f}, {45, 0, 0}},
      {14, "DEAGLE", "DEAGLE", 4, 1, 7, 35, 8, 5000, 15, 0, 5, {0, 0, 1.5f}, {180, 90, 90}},
      {18, "BABOCHKA", "BALISONG", 5, 3, 1, 1, 40, 25000, 50, 0, 1, {0, 0, 1.8f}, {45, 0, 0}},
      {19, "KERAMBIT", "KARAMBIT", 5, 3, 1, 1, 50, 100000, 100, 10, 1, {0, 0, 1.7f}, {15, 180, 0}},
      {20, "SHIELD", "SHIELD", 5, 2, 1, 1, 0, 5000, 25, 0, 0, {0, 0, 14}, {0, 0, 90}},
      {27, "FNSCARL", "FNSCARL", 0, 0, 20, 120, 9, 60000, 300, 12, 7, {0, 0, 2.3f}, {0, 0, 0}},
      {28, "PPSH", "PPSH", 1, 0, 30, 120, 7, 50000, 250, 0, 4, {0, 0, 2.3f}, {90, 0, 0}},
  };
  for (const WeaponRow& r : rows) {
    SCOPED_TRACE(r.name);
    const WeaponInv& w = *GUIInv::weapon[r.id];
    EXPECT_EQ(w.weaponname, r.name);
    EXPECT_EQ(w.localname, r.shown);
    EXPECT_EQ(w.classid, r.classid);
    EXPECT_EQ(w.slot, r.slot);
    EXPECT_EQ(w.clip, r.clip);
    EXPECT_EQ(w.ammo, r.ammo);
    EXPECT_EQ(w.dmg, r.dmg);
    EXPECT_EQ(w.coin, r.coin);
    EXPECT_EQ(w.crystal, r.crystal);
    // The price texts are made when the row is built and must agree with the numbers beside them.
    EXPECT_EQ(w.sCoin, std::to_string(r.coin));
    EXPECT_EQ(w.sCrystal, std::to_string(r.crystal));
    EXPECT_EQ(w.level, r.level);
    EXPECT_EQ(w.force, r.force);
    EXPECT_EQ(w.pos, r.pos);
    EXPECT_EQ(w.rot, r.rot);
  }
}

TEST_F(Catalogue, StartingEquipmentAndOverriddenNamesAreExactlyTheListedOnes) {
  std::set<int> free, renamed;
  for (int i = 0; i < 29; ++i) {
    const WeaponInv& w = *GUIInv::weapon[i];
    // A weapon counts as starting equipment when both of its prices are zero; one price alone
    // being zero is not enough.
    if (w.coin == 0 && w.crystal == 0) free.insert(i);
    if (w.localname != w.weaponname) renamed.insert(i);
  }
  EXPECT_EQ(free, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 17}));
  EXPECT_EQ(renamed, (std::set<int>{18, 19}));
  std::set<int> renamedSkins;
  for (int i = 0; i < 51; ++i)
    if (GUIInv::skin[i]->localname != GUIInv::skin[i]->skinname) renamedSkins.insert(i);
  EXPECT_EQ(renamedSkins, (std::set<int>{5, 10, 19, 23, 27}));
  EXPECT_EQ(GUIInv::skin[5]->localname, "SNAKE");
  EXPECT_EQ(GUIInv::skin[10]->localname, "ART");
  EXPECT_EQ(GUIInv::skin[23]->localname, "VOLTRANE");
}

TEST_F(Catalogue, SkinRowsKeepCrystalBeforeCoinAndBelongToTheirWeapon) {
  // Crystal comes before coin here, the reverse of the weapon rows above. Skin 0 costs 5 crystals
  // or 2500 coins.
  struct Row {
    int id, wid;
    const char* skinname;
    int crystal, coin, level;
    const char* diffuse;
  };
  const Row rows[] = {
      {0, 18, "BLUE", 5, 2500, 0, "d_babochka_blue"},      {5, 14, "BLACK_SNAKE", 12, 12000, 10, "d_deagle_black_snake"},
      {11, 10, "OWL", 25, 25000, 0, "d_kriss_owl"},        {14, 17, "ALLIGATOR", 50, 15000, 8, "d_tactical_alligator"},
      {36, 15, "GOLD", 30, 30000, 0, "d_mauser_gold"},     {50, 20, "LION", 20, 20000, 15, "d_shield_lion"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    const SkinInv& k = *GUIInv::skin[r.id];
    EXPECT_EQ(k.wid, r.wid);
    EXPECT_EQ(k.skinname, r.skinname);
    EXPECT_EQ(k.crystal, r.crystal);
    EXPECT_EQ(k.coin, r.coin);
    EXPECT_EQ(k.sCrystal, std::to_string(r.crystal));
    EXPECT_EQ(k.sCoin, std::to_string(r.coin));
    EXPECT_EQ(k.level, r.level);
    EXPECT_EQ(k.diffuse, r.diffuse);
    // Building the catalogue loads no images; they arrive with LoadIconSkin.
    EXPECT_EQ(k.img, nullptr);
  }
  // Every skin names its weapon as the catalogue does, except the one written "MAUSER".
  for (int i = 0; i < 51; ++i) {
    const SkinInv& k = *GUIInv::skin[i];
    ASSERT_NE(GUIInv::GetWeapon(k.wid), nullptr) << i;
    // Skin 36 belongs to weapon 15, MAUSER98K, but carries the text "MAUSER". Its icon name is
    // made from that text, so changing it would make the lookup ask for another image.
    if (i == 36) continue;
    EXPECT_EQ(k.weaponname, GUIInv::weapon[k.wid]->weaponname) << i;
  }
  EXPECT_EQ(GUIInv::skin[36]->weaponname, "MAUSER");
}

TEST_F(Catalogue, LookupByNameIsExact) {
  // Part of a name or another letter case finds nothing.
  EXPECT_EQ(GUIInv::GetWeaponByName("MAUSER"), nullptr);
  EXPECT_EQ(GUIInv::GetWeaponByName("mauser98k"), nullptr);
  ASSERT_NE(GUIInv::GetWeaponByName("MAUSER98K"), nullptr);
  EXPECT_EQ(GUIInv::GetWeaponByName("MAUSER98K")->id, 15);
  EXPECT_EQ(GUIInv::GetWeaponByName("KRISS VECTOR")->id, 10);
  EXPECT_EQ(GUIInv::GetWeaponByName("BALISONG"), nullptr) << "shown names are not lookup names";
}

TEST(WeaponInvTTX, ExampleFigures) {
  WeaponInv w(0, "X", 0, 30, 90, 7, {}, {}, 0, 0, 0, 0, 0);
  // The fire rate is shots per minute with reloading counted in: a clip of 30 at 0.1 s a shot plus
  // 2.5 s of reload takes 5.5 s, and 60 / 5.5 × 30 = 327.27. The bar fractions divide by a fixed
  // full scale: 500 for fire rate, 100 for damage, 50 for the clip and 200 for reserve ammo.
  w.SetTTX(7, 0.1f, 0.0f, 30, 90, 2.5f);
  EXPECT_EQ(w.sFirerate, "327");
  EXPECT_NEAR(w.fFirerate, 327.2727f / 500.0f, 1e-4f);
  EXPECT_NEAR(w.fFirerate, 0.6545f, 1e-4f);
  EXPECT_EQ(w.sRecoil, "1") << "no recoil figure shows as 1";
  EXPECT_FLOAT_EQ(w.fRecoil, 0.1f);
  EXPECT_EQ(w.sDamage, "7");
  EXPECT_FLOAT_EQ(w.fDamage, 0.07f);
  EXPECT_EQ(w.sClip, "30");
  EXPECT_FLOAT_EQ(w.fClip, 0.6f);
  EXPECT_EQ(w.sAmmo, "90");
  EXPECT_FLOAT_EQ(w.fAmmo, 0.45f);
  // Shot interval and reload time are kept in seconds, beside the figures worked out from them.
  EXPECT_FLOAT_EQ(w.fFireratestock, 0.1f);
  EXPECT_FLOAT_EQ(w.fReloadtime, 2.5f);
}

TEST_F(Catalogue, ShownFiguresComeFromTheWeaponTable) {
  GUIInv::SetTTX();
  const WeaponInv& ak = *GUIInv::weapon[0];
  EXPECT_EQ(ak.sFirerate, "437");  // 60 / (30 × 0.0774 + 1.8) × 30 = 436.7
  EXPECT_EQ(ak.sRecoil, "3");      // spread 0.03
  EXPECT_FLOAT_EQ(ak.fRecoil, 0.3f);
  // Recoil below 1 keeps a decimal, while whole figures are shown without one.
  EXPECT_EQ(GUIInv::weapon[10]->sRecoil, "0.8");
  EXPECT_EQ(GUIInv::weapon[15]->sFirerate, "32");  // 60 / (5 × 1.1 + 4) × 5 = 31.6
  EXPECT_FLOAT_EQ(GUIInv::weapon[15]->fReloadtime, 4.0f);
  EXPECT_EQ(GUIInv::weapon[3]->sRecoil, "1");
  // The shield's catalogue damage is zero, so its figure cannot come from dmg. Its bar is measured
  // against 150, not the 100 used for weapons such as number 19, where 50 gives 0.5.
  const WeaponInv& shield = *GUIInv::weapon[20];
  EXPECT_EQ(shield.dmg, 0);
  EXPECT_EQ(shield.sDamage, "100") << "the shield shows its protection figure";
  EXPECT_NEAR(shield.fDamage, 100.0f / 150.0f, 1e-6f);
  EXPECT_FLOAT_EQ(GUIInv::weapon[19]->fDamage, 0.5f);
}

TEST_F(Catalogue, UpgradeListsHoldOnlyTheStepsThatExist) {
  GUIInv::SetUpgrade();
  struct Row {
    int id;
    std::vector<int> dmg, clip, ammo;
  };
  // An empty list means that the weapon has no steps on that track. Weapon 15 can raise damage and
  // ammo but not its clip.
  const Row rows[] = {
      {0, {8}, {31, 32}, {100, 110, 128}},
      {15, {65, 75}, {}, {30, 35, 45}},
      {20, {120, 140}, {}, {}},
      {21, {16}, {}, {22, 26, 32}},
      {25, {6, 7}, {15, 18}, {40, 46, 54}},
      {28, {8}, {31, 32, 35}, {130, 150, 180}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(GUIInv::weapon[r.id]->up_dmg, r.dmg);
    EXPECT_EQ(GUIInv::weapon[r.id]->up_clip, r.clip);
    EXPECT_EQ(GUIInv::weapon[r.id]->up_ammo, r.ammo);
  }
  // Every step raises its stat above the catalogue value and the previous step.
  for (int i = 0; i < 29; ++i) {
    const WeaponInv& w = *GUIInv::weapon[i];
    // Damage is checked just for having a step; the comparison below covers clip and ammo.
    EXPECT_FALSE(w.up_dmg.empty()) << i;
    for (auto [list, base] : {std::pair{&w.up_clip, w.clip}, std::pair{&w.up_ammo, w.ammo}}) {
      // Starting from the catalogue value makes the first step count too: for weapon 0 the clip
      // must go 30, 31, 32.
      int prev = base;
      for (int v : *list) {
        EXPECT_GT(v, prev) << i;
        prev = v;
      }
    }
  }
}

TEST(WeaponInvUpgrade, ZerosEndATrack) {
  WeaponInv w(0, "X", 0, 30, 90, 7, {}, {}, 0, 0, 0, 0, 0);
  // The nine numbers are three steps each for damage, clip and ammo. A zero adds no entry, so 5,
  // 0, 0 gives a damage list of one.
  w.SetUpgrade(5, 0, 0, 0, 0, 0, 1, 2, 3);
  EXPECT_EQ(w.up_dmg, std::vector<int>{5});
  EXPECT_TRUE(w.up_clip.empty());
  EXPECT_EQ(w.up_ammo, (std::vector<int>{1, 2, 3}));
  w.SetUpgrade(0, 0, 0, 9, 0, 0, 0, 0, 0);
  EXPECT_TRUE(w.up_dmg.empty()) << "a second call replaces the lists";
  EXPECT_EQ(w.up_clip, std::vector<int>{9});
}

TEST_F(Catalogue, StatisticsTexts) {
  // The level runs from 100 to 200 experience. With 150 the player is halfway, which is image 10
  // of 20; 2 wins of 3 give 66.67%, and 10 / 3 gives 3.33.
  inv.SetStats(150, 10, 3, 2, 3, 5, 200, 100);
  const std::array<std::string, 9> want = {"50", "10", "3", "66.67%", "3", "5", "100", "3.33", "150"};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(inv.sStats[i], want[i]) << i;
  EXPECT_EQ(GUIInv::progress, 10);
  EXPECT_EQ(GUIInv::level, 5);

  // With nothing to divide by, both ratios show a bare "0%" and "0". A true ratio of zero, as in
  // the last case below, keeps its decimals as "0.00".
  inv.SetStats(0, 4, 0, 0, 0, 1, 100, 0);
  EXPECT_EQ(inv.sStats[3], "0%");
  EXPECT_EQ(inv.sStats[7], "0");
  EXPECT_EQ(GUIInv::progress, 0);
  EXPECT_EQ(GUIInv::level, 1);

  inv.SetStats(199, 0, 1, 1, 1, 2, 200, 100);
  EXPECT_EQ(inv.sStats[3], "100.00%");
  EXPECT_EQ(inv.sStats[7], "0.00");
  // 99 of 100 points is 19.8 on the scale of 20, so the full circle does not appear before the
  // level is complete.
  EXPECT_EQ(GUIInv::progress, 19) << "progress is truncated, not rounded";
}

TEST_F(Catalogue, ProgressIndexStaysInsideTheImagesForOddServerFigures) {
  // 400 points into a span of 100 would be image 80, so the index is held at 20, the last one.
  inv.SetStats(500, 0, 0, 0, 0, 3, 200, 100);  // more experience than the level needs
  EXPECT_EQ(GUIInv::progress, 20);
  inv.SetStats(50, 0, 0, 0, 0, 3, 200, 100);  // less than the level's base
  EXPECT_EQ(GUIInv::progress, 0);
  // Start and end of the level are equal here, which would otherwise be a division by zero.
  inv.SetStats(100, 0, 0, 0, 0, 3, 100, 100);  // an empty level span
  EXPECT_EQ(GUIInv::progress, 0);
}

TEST_F(Catalogue, LabelsComeFromTheLanguageTable) {
  // Replaces the whole table with two entries, so the other labels have no text to find.
  Lang::strarr = {{"_STATS", "STATISTICS"}, {"_WIN_RATE", "WIN RATE"}};
  inv.LoadLang();
  EXPECT_EQ(inv.sStat, "STATISTICS");
  EXPECT_EQ(inv.sWinrate, "WIN RATE");
  EXPECT_EQ(inv.sKD, "_KD") << "a missing key shows as itself";
  // The fixture's TearDown does not touch the language table, so the test clears it itself.
  Lang::ResetStatics();
}

namespace {

// A texture lookup that knows a few names and records every name it was asked for.
struct FakeTextures {
  std::set<std::pair<IconSource, std::string>> known;
  std::vector<IconName> asked;
  // The installed lookup keeps a pointer to this object: do not copy or move it after Install, and
  // look up no texture once it has gone out of scope.
  void Install() {
    Icons::lookup = [this](const IconName& n) -> engine::TexturePtr {
      asked.push_back(n);
      if (!known.count({n.source, n.name})) return nullptr;
      // The two pixels differ in colour and alpha, so a test can tell whether a recoloured copy
      // kept the alpha of each.
      auto t = engine::Texture::Solid(n.name, 2, 1, {10, 20, 30, 40});
      t->SetPixel(1, 0, {1, 2, 3, 200});
      return t;
    };
  }
};

}  // namespace

TEST_F(Catalogue, WeaponIconFallsBackToTheFirstWordThenToTheDefault) {
  FakeTextures tex;
  tex.known = {{IconSource::Pack, "i_contact"}, {IconSource::Builtin, "404_weapon_default_icon"}};
  tex.Install();
  WeaponInv& contact = *GUIInv::weapon[8];
  contact.LoadIconWeapon();
  // The full name is asked for first, in lower case, and the search ends at the first hit, so the
  // default is not requested.
  EXPECT_EQ(tex.asked, (std::vector<IconName>{{IconSource::Pack, "i_contact grenade"}, {IconSource::Pack, "i_contact"}}));
  ASSERT_NE(contact.img, nullptr);
  EXPECT_EQ(contact.img->name, "i_contact");

  tex.asked.clear();
  WeaponInv& ak = *GUIInv::weapon[0];
  ak.LoadIconWeapon();
  // A one-word name has no shorter form, so the search goes straight from it to the default
  // without asking twice.
  EXPECT_EQ(tex.asked, (std::vector<IconName>{{IconSource::Pack, "i_ak47"}, {IconSource::Builtin, "404_weapon_default_icon"}}));
  ASSERT_NE(ak.img, nullptr);
  EXPECT_EQ(ak.img->name, "404_weapon_default_icon");
  ASSERT_NE(ak.WhiteIcon(), nullptr);
  // The white copy takes only the alpha from the icon and sets the colour to full white.
  EXPECT_EQ(ak.WhiteIcon()->GetPixel(0, 0), (glm::u8vec4{255, 255, 255, 40}));
  EXPECT_EQ(ak.WhiteIcon()->GetPixel(1, 0), (glm::u8vec4{255, 255, 255, 200}));
  EXPECT_EQ(ak.img->GetPixel(1, 0), (glm::u8vec4{1, 2, 3, 200})) << "the icon itself is left as it is";
}

TEST(WeaponInvIcons, BuiltinFirstIconTriesFullNameThenFirstWord) {
  // Built-in names keep their letter case and have no default at the end, while the pack names
  // below are in lower case and close with one.
  EXPECT_EQ(WeaponInv::IconNamesBuiltin("KRISS VECTOR"),
            (std::vector<IconName>{{IconSource::Builtin, "w/i_KRISS VECTOR"}, {IconSource::Builtin, "w/i_KRISS"}}));
  EXPECT_EQ(WeaponInv::IconNamesLoaded("MAUSER98K"),
            (std::vector<IconName>{{IconSource::Pack, "i_mauser98k"}, {IconSource::Builtin, "404_weapon_default_icon"}}));
}

TEST_F(Catalogue, SkinIconNamesUseTheFirstWordOfTheSkinTablesWeaponName) {
  // The weapon part is cut to its first word, so KRISS VECTOR with OWL becomes i_kriss_owl.
  EXPECT_EQ(SkinInv::IconNames(GUIInv::skin[11]->weaponname, GUIInv::skin[11]->skinname),
            (std::vector<IconName>{{IconSource::Pack, "i_kriss_owl"}, {IconSource::Builtin, "404_weapon_skin_icon"}}));
  EXPECT_EQ(SkinInv::IconNames(GUIInv::skin[36]->weaponname, GUIInv::skin[36]->skinname).front().name, "i_mauser_gold");
  FakeTextures tex;
  tex.known = {{IconSource::Builtin, "404_weapon_skin_icon"}};
  tex.Install();
  GUIInv::skin[36]->LoadIconSkin();
  ASSERT_NE(GUIInv::skin[36]->img, nullptr);
  EXPECT_EQ(GUIInv::skin[36]->img->name, "404_weapon_skin_icon");
}

TEST_F(Catalogue, ContentLoadedTakesProgressImagesAndEveryIcon) {
  FakeTextures tex;
  tex.known = {{IconSource::Builtin, "GUI/progress/progress_circle_0"},
               {IconSource::Builtin, "GUI/progress/progress_circle_20"},
               {IconSource::Pack, "i_kriss_owl"}};
  tex.Install();
  inv.LoadEnd();
  EXPECT_TRUE(GUIInv::contentLoaded);
  ASSERT_NE(GUIInv::tProgress[0], nullptr);
  ASSERT_NE(GUIInv::tProgress[20], nullptr);
  EXPECT_EQ(GUIInv::tProgress[20]->name, "GUI/progress/progress_circle_20");
  // An image the lookup does not know stays null, and loading goes on with the rest.
  EXPECT_EQ(GUIInv::tProgress[10], nullptr);
  ASSERT_NE(GUIInv::skin[11]->img, nullptr);
  // Not even the default skin icon is known to this lookup, so nothing can stand in for the
  // missing image.
  EXPECT_EQ(GUIInv::skin[12]->img, nullptr);
  // PPSH is the last weapon and has a one-word name: a single request shows that the loop reaches
  // the end and loads no weapon twice.
  EXPECT_EQ(std::count_if(tex.asked.begin(), tex.asked.end(), [](const IconName& n) { return n.name == "i_ppsh"; }), 1);
}

TEST(IconsTest, NoLookupFindsNothingAndWhiteOfNothingIsNothing) {
  // Removes any lookup left installed, since this test runs without the fixture.
  Icons::ResetStatics();
  EXPECT_EQ(Icons::Find({{IconSource::Pack, "i_ak47"}}), nullptr);
  EXPECT_EQ(Icons::MakeWhite(nullptr), nullptr);
  EXPECT_EQ(Icons::FirstWord("CONTACT GRENADE"), "CONTACT");
  EXPECT_EQ(Icons::FirstWord("AK47"), "AK47");
  EXPECT_EQ(Icons::Lower("Kriss VECTOR"), "kriss vector");
}
