/*
 * Checks the perk table and the per-class levels that turn into bonuses. The perks, the level
 * trees and the build step are static members of GUIChar, so the fixture builds them before a test
 * and resets them after it. The tests write levels straight into perktree and read the result
 * through GetBonus, which needs both a perk in the place asked for and a level for that class.
 */
#include <gtest/gtest.h>

#include "game/economy/GUIChar.h"

namespace {

struct Perks : ::testing::Test {
  void SetUp() override { GUIChar::InitPerks(); }
  void TearDown() override { GUIChar::ResetStatics(); }
  static PerkData& P(int id) { return *GUIChar::perks[static_cast<size_t>(id)]; }
};

}  // namespace

TEST_F(Perks, TheFivePerksWithTheirChainsAndCosts) {
  EXPECT_EQ(P(kPerkHealth).n, "HEALTH");
  EXPECT_EQ(P(kPerkRegeneration).prev, &P(kPerkHealth));
  EXPECT_EQ(P(kPerkArmor).prev, &P(kPerkRegeneration));
  EXPECT_EQ(P(kPerkUltimate).prev, nullptr) << "ULTIMATE never has a prerequisite";
  EXPECT_EQ(P(kPerkSpecial).prev, &P(kPerkUltimate));
  EXPECT_EQ(P(kPerkHealth).cost, (std::vector<int>{1, 3, 6, 9, 12, 15, 18, 21, 24, 27}));
  EXPECT_EQ(P(kPerkArmor).maxlevel, 10);
  EXPECT_EQ(P(kPerkSpecial).cost, (std::vector<int>{1, 3, 6, 9, 12}));
  // The sizes must match because cost is indexed by the level already reached: cost[3] = 9 is the
  // step from 3 to 4, and the last entry leads to maxlevel.
  for (int id = 0; id < 5; ++id) EXPECT_EQ(static_cast<int>(P(id).cost.size()), P(id).maxlevel) << id;
  // The step from HEALTH 3 to 4 costs 9000 coins or 9 crystals.
  EXPECT_EQ(P(kPerkHealth).cost[3] * 1000, 9000);
  for (int i = 5; i < PerkDataTree::kPlaces; ++i) EXPECT_EQ(GUIChar::perks[static_cast<size_t>(i)], nullptr);
}

TEST_F(Perks, BonusIsPerLevelAndPerClass) {
  GUIChar::perktree[2].perklevel[kPerkHealth] = 4;
  GUIChar::perktree[0].perklevel[kPerkUltimate] = 5;
  GUIChar::perktree[1].perklevel[kPerkArmor] = 3;
  GUIChar ch;
  // Class 2 starts at 140 health and level 4 adds 4 * 5 = 20.
  EXPECT_EQ(ch.healthdata[2] + GUIChar::perktree[2].GetBonus(kPerkHealth), 160);
  EXPECT_EQ(kSkillCooldownBase - GUIChar::perktree[0].GetBonus(kPerkUltimate), 25);
  EXPECT_EQ(GUIChar::perktree[1].GetBonus(kPerkArmor), 15);
  EXPECT_EQ(GUIChar::perktree[1].GetBonus(kPerkHealth), 0);
  EXPECT_EQ(GUIChar::perktree[3].GetBonus(kPerkUltimate), 0) << "levels are per class";
  EXPECT_EQ(GUIChar::perktree[0].GetBonus(6), 0) << "an empty place";
  EXPECT_EQ(GUIChar::perktree[0].GetBonus(-1), 0);
  EXPECT_EQ(GUIChar::perktree[0].GetBonus(8), 0);
  EXPECT_EQ(GUIChar::perktree[0].perk[kPerkHealth], GUIChar::perktree[3].perk[kPerkHealth]) << "shared perks";
}

TEST_F(Perks, BuildingAgainKeepsLevelsAlreadyReported) {
  GUIChar::ResetStatics();
  GUIChar::perktree[2].perklevel[kPerkSpecial] = 2;  // the upgrades message came first
  // Before the perks are built the level is stored but gives no bonus; building must fill in the
  // perks and leave perklevel alone.
  EXPECT_EQ(GUIChar::perktree[2].GetBonus(kPerkSpecial), 0);
  GUIChar::InitPerks();
  EXPECT_EQ(GUIChar::perktree[2].GetBonus(kPerkSpecial), 2);
  PerkData* health = GUIChar::perks[0].get();
  GUIChar::InitPerks();
  EXPECT_EQ(GUIChar::perks[0].get(), health);
}

TEST(ClassBase, HealthArmourAndSpeedPerClass) {
  GUIChar ch;
  EXPECT_EQ(ch.healthdata, (std::array<int, 4>{120, 100, 140, 80}));
  EXPECT_EQ(ch.armordata, (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(ch.speeddata, (std::array<int, 4>{100, 114, 78, 90}));
}
