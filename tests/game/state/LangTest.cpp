/*
 * Checks how the language table is chosen, parsed, looked up and replaced. Tests register text in
 * Resources under "local_" plus a language code, load it by that code through Lang, and read it
 * back with GetString or strarr. A lookup that finds no entry returns the key itself. Settings,
 * memory resources and the table are static, so the fixture clears them after each test.
 */
#include "game/state/Lang.h"

#include <gtest/gtest.h>

#include "engine/core/Settings.h"
#include "engine/io/Resources.h"
#include "game/state/Config.h"

using engine::Resources;

namespace {

// An in-memory language file under a name no shipped file uses.
struct LangFile : ::testing::Test {
  void SetUp() override { game::DefineSettings(); }
  void TearDown() override {
    Resources::ClearMemory();
    engine::Settings::ResetAll();
    Lang::ResetStatics();
  }
  void LoadText(const std::string& text) {
    Resources::AddText("local_xx", text);
    Lang::Load("xx");
  }
};

}  // namespace

// Codes match exactly: "RU" in capitals and an empty code both fall through to English.
TEST(LangChoice, RussianUkrainianAndBelarusianReadRussianEveryOtherLanguageEnglish) {
  const std::pair<const char*, const char*> cases[] = {
      {"ru", "ru"}, {"uk", "ru"}, {"be", "ru"}, {"de", "en"}, {"en", "en"}, {"kk", "en"}, {"", "en"}, {"RU", "en"}};
  for (auto [device, want] : cases) EXPECT_EQ(Lang::LanguageFor(device), want) << device;
}

TEST_F(LangFile, InitFollowsTheLanguageSetting) {
  Resources::AddText("local_ru", "_WIN|ПОБЕДА");
  Resources::AddText("local_en", "_WIN|VICTORY");
  // No "local_uk" is registered, so the Russian text appears only if Init maps the setting to "ru"
  // first.
  engine::Settings::Set("lang", "uk");
  Lang::Init();
  EXPECT_EQ(Lang::GetString("_WIN"), "ПОБЕДА");
  engine::Settings::Set("lang", "de");
  // A second Init has to replace the table. Since the first line with a key wins, appending would
  // still give the Russian word.
  Lang::Init();
  EXPECT_EQ(Lang::GetString("_WIN"), "VICTORY");
}

TEST_F(LangFile, LinesBecomeEntriesInFileOrder) {
  // Five lines make five entries: the repeated "_B" is kept in the table and only the lookup
  // passes over it.
  LoadText("_A|one<br>two|ignored|too\n_B|first\n_B|second\n_C|<br>x<br><br>\n_EMPTY|");
  ASSERT_EQ(Lang::strarr.size(), 5u);
  EXPECT_EQ(Lang::strarr[0].original, "_A");
  EXPECT_EQ(Lang::GetString("_A"), "one\ntwo") << "<br> is a line feed and a third field is ignored";
  EXPECT_EQ(Lang::GetString("_B"), "first") << "the first of two lines with one key wins";
  EXPECT_EQ(Lang::GetString("_C"), "\nx\n\n");
  EXPECT_EQ(Lang::GetString("_EMPTY"), "");
  EXPECT_EQ(Lang::GetString("_MISSING"), "_MISSING");
  EXPECT_EQ(Lang::GetString("_a"), "_a") << "keys compare case-sensitively";
  EXPECT_EQ(Lang::GetString("_"), "_") << "no prefix matches";
}

TEST_F(LangFile, LinesWithoutABarAreSkippedAndTheRestStillLoads) {
  LoadText("_A|a\r\n\njunk\n_B|b\n");
  ASSERT_EQ(Lang::strarr.size(), 2u);
  EXPECT_EQ(Lang::GetString("_A"), "a") << "a carriage return before the line feed is dropped";
  EXPECT_EQ(Lang::GetString("_B"), "b");
  EXPECT_EQ(Lang::GetString("junk"), "junk");
  EXPECT_EQ(Lang::GetString(""), "") << "the empty lines made no entry";
}

TEST_F(LangFile, LoadingReplacesTheTableAndAMissingFileLeavesItEmpty) {
  LoadText("_A|a");
  ASSERT_EQ(Lang::GetString("_A"), "a");
  Resources::AddText("local_yy", "_B|b");
  Lang::Load("yy");
  EXPECT_EQ(Lang::GetString("_A"), "_A");
  EXPECT_EQ(Lang::GetString("_B"), "b");
  // No text exists for "zz", yet the load still drops the entries of "yy".
  Lang::Load("zz");
  EXPECT_TRUE(Lang::strarr.empty());
  EXPECT_EQ(Lang::GetString("_B"), "_B");
}
