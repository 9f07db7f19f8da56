/*
 * Boots the whole game and checks that the economy components sit on their scene objects and that
 * the catalogue, figures, loadouts and perks are complete once start-up is over. Two events have
 * to come together for that, the building of the catalogue and the arrival of LoadEnd, and the
 * tests cover both orders with one shared set of expectations.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/Settings.h"
#include "engine/scene/GameObject.h"
#include "game/content/CLoader.h"
#include "game/state/Config.h"
#include "game/core/Game.h"
#include "game/economy/GUIChar.h"
#include "game/economy/GUIInv.h"
#include "game/economy/GUIInv2.h"
#include "game/economy/GUIWeapon.h"
#include "game/weapons/Shooter.h"

namespace {

struct EconomyBoot : ::testing::Test {
  std::string prefs =
      (std::filesystem::temp_directory_path() / ("economy_boot_test_" + std::to_string(::getpid()))).string();
  void SetUp() override {
    game::DefineSettings();
    engine::Settings::Set("prefs.file", prefs);
    engine::Settings::Set("master.port", "1");  // nothing listens: the sign-in fails at once
  }
  void TearDown() override {
    game::Shutdown();
    engine::Settings::ResetAll();
    std::remove(prefs.c_str());
  }

  // What the player sees once start-up is over: figures, upgrade steps, default loadouts, perks.
  static void ExpectEverythingSet() {
    // A failed ASSERT leaves just this helper, not the test that called it; it also keeps the
    // lines below from reading through a null pointer.
    ASSERT_NE(GUIInv::weapon[0], nullptr);
    EXPECT_EQ(GUIInv::weapon[0]->sFirerate, "437");
    EXPECT_EQ(GUIInv::weapon[20]->sDamage, "100");
    EXPECT_EQ(GUIInv::weapon[0]->up_clip, (std::vector<int>{31, 32}));
    ASSERT_NE(Shooter::Get(28), nullptr);
    EXPECT_EQ(Shooter::Get(28)->_ammo, 120);
    ASSERT_NE(GUIInv2::weaponset[3].primary, nullptr);
    EXPECT_EQ(GUIInv2::weaponset[3].primary->weaponname, "L96");
    EXPECT_EQ(GUIInv2::weaponset[0].special->weaponname, "GRENADE");
    // Compares addresses: the tree refers to the shared perk object and holds no copy.
    EXPECT_EQ(GUIChar::perktree[1].perk[kPerkUltimate], GUIChar::perks[kPerkUltimate].get());
  }
};

}  // namespace

TEST_F(EconomyBoot, ComponentsSitOnTheirObjects) {
  engine::Settings::Set("content.startup", "none");
  game::Boot();
  engine::GameObject* gui = engine::GameObject::FindRoot("GUI");
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(GUIInv::cs, gui->GetComponent<GUIInv>());
  EXPECT_EQ(GUIInv2::cs, gui->GetComponent<GUIInv2>());
  EXPECT_EQ(GUIWeapon::cs, gui->GetComponent<GUIWeapon>());
  EXPECT_EQ(GUIChar::cs, gui->GetComponent<GUIChar>());
  // Two null pointers would pass the comparison above as equal, so this check gives it its
  // meaning.
  EXPECT_NE(GUIInv::cs, nullptr);
  EXPECT_EQ(Shooter::cs, engine::GameObject::FindRoot("Main")->GetComponent<Shooter>());
  EXPECT_NE(Shooter::cs, nullptr);
}

// An empty start-up queue delivers LoadEnd from inside the content loader's Init, before the
// catalogue exists; the figures and loadouts must still be there once boot is over.
TEST_F(EconomyBoot, EmptyStartupQueueStillEndsWithEverythingSet) {
  engine::Settings::Set("content.startup", "none");
  game::Boot();
  EXPECT_TRUE(GUIInv::contentLoaded);
  ExpectEverythingSet();
}

TEST_F(EconomyBoot, NormalOrderCatalogueFirstThenContentLoaded) {
  // The startup setting keeps its default here, which leaves packs waiting in the queue after
  // boot.
  game::Boot();
  ASSERT_FALSE(CLoader::LoadList.empty()) << "the packs are queued, nothing loaded yet";
  ASSERT_NE(GUIInv::weapon[0], nullptr) << "the catalogue is built at start-up";
  // Figures and loadouts wait for LoadEnd, even though the weapon rows are there already.
  EXPECT_TRUE(GUIInv::weapon[0]->sFirerate.empty());
  EXPECT_EQ(GUIInv2::weaponset[0].primary, nullptr);
  // Sends the message by hand in place of loading the queued packs.
  CLoader::BroadcastAll("LoadEnd");
  ExpectEverythingSet();
}
