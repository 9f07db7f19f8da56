/*
 * Boots the whole game with an empty content queue and checks that the console ends up on the boot
 * object with the language table filled, and that shutdown clears both again. The fixture stores
 * its settings first and leaves Boot to the test body, so a test can still change a setting such
 * as the language before anything reads it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/Settings.h"
#include "engine/scene/GameObject.h"
#include "game/state/Config.h"
#include "game/core/Console.h"
#include "game/core/Game.h"
#include "game/state/Lang.h"

namespace {

// The start scene with an empty content queue, so that LoadEnd arrives during boot.
struct BootedGame : ::testing::Test {
  std::string prefs = (std::filesystem::temp_directory_path() / ("boot_test_" + std::to_string(::getpid()))).string();
  void SetUp() override {
    game::DefineSettings();
    engine::Settings::Set("content.startup", "none");
    engine::Settings::Set("prefs.file", prefs);
    engine::Settings::Set("master.port", "1");  // nothing listens: the sign-in fails at once
  }
  void TearDown() override {
    // Runs even after a test body that has already shut the game down, so two Shutdown calls in a
    // row must work.
    game::Shutdown();
    engine::Settings::ResetAll();
    std::remove(prefs.c_str());
  }
};

}  // namespace

TEST_F(BootedGame, TheConsoleSitsOnTheBootObjectAndTheTextsAreLoaded) {
  engine::Settings::Set("lang", "be");
  game::Boot();
  ASSERT_NE(Console::cs, nullptr) << "LoadEnd reached the console";
  EXPECT_EQ(Console::cs->gameObject(), engine::GameObject::FindRoot("Main"));
  EXPECT_EQ(Lang::GetString("_WIN"), "ПОБЕДА");
  game::Shutdown();
  EXPECT_EQ(Console::cs, nullptr);
  EXPECT_TRUE(Lang::strarr.empty());
}
