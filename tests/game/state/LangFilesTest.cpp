// The shipped language files: every key the screens look up, the same keys in both languages,
// and only well-formed lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/io/Resources.h"
#include "game/state/Lang.h"

namespace {

// Every key a screen looks up through Lang::GetString.
const char* const kKeys[] = {
    "_AUTH",
    "_ASSAULT",
    "_SCOUT",
    "_HEAVY",
    "_SNIPER",
    "_HANDGUN",
    "_SPECIAL",
    "_FIND_GAME",
    "_PLAYER_CLASS",
    "_EQUIPMENT",
    "_CONNECTION_ERROR",
    "_STATS",
    "_RANK",
    "_CHARACTER",
    "_CONTINUE",
    "_OPTIONS",
    "_LEAVE_BATTLE",
    "_GAME_SETTINGS",
    "_MOUSE_SENSITIVITY",
    "_MOUSE_SENSITIVITY(IN ZOOM)",
    "_VOLUME",
    "_GRAPHICS_QUALITY",
    "_FPSLIMIT",
    "_RAGDOLL",
    "_LOW",
    "_MEDIUM",
    "_HIGH",
    "_SAVE",
    "_CANCEL",
    "_SAVED",
    "_WINDOW_MODE",
    "_FULLSCREEN",
    "_WINDOWED",
    "_INVERT_MOUSE",
    "_RENDER_SCALE",
    "_CHANGE_NAME",
    "_EDIT",
    "_INCORRECT_LEN",
    "_INCORRECT_NAME",
    "_NAME_ALREADY_TAKEN",
    "_NAME_CONFIRMED",
    "_TEAM_TAKEN_LEAD",
    "_TEAM_LOST_LEAD",
    "_DRAW",
    "_WIN",
    "_DEFEAT",
    "_ELIMINATED",
    "_RESPAWN_WAITING",
    "_PROTECTION",
    "_SKILLAMMO",
    "_SKILLSCANNER",
    "_SKILLHEALTH",
    "_TEAM_CHAT",
    "_CHANGE_CLASS",
    "_PLAYER",
    "_POINTS",
    "_FRAGS",
    "_DEATHS",
    "_DAMAGE",
    "_SPECTATORS",
    "_BACK",
    "_HINT",
    "_HINTMSG0",
    "_HINTMSG1",
    "_GAMEMODE0",
    "_GAMEMODE1",
    "_GAMEMODE2",
    "_GAMEMODE3",
    "_REWARD",
    "_CONTINUE_PLAY",
    "_EXIT_TO_MENU",
    "_KD",
    "_GAMES_TOTAL",
    "_WIN_RATE",
    "_EXP",
    "_PURCHASED",
    "_BUY",
    "_REQUIRED",
    "_LEVEL",
    "_SELECT_CURRENCY",
    "_NO_CRYSTAL",
    "_CONFIRM_BUY",
    "_NO_SKIN",
    "_FIRERATE",
    "_RECOIL",
    "_CLIP",
    "_AMMO",
    "_DEFEND",
    "_SHIELD",
    "_UPGRADE",
    "_WEAPONUPGRADESNEEDPRUP",
    "_AMMO_DESC",
    "_CLIP_DESC",
    "_DAMAGE_DESC",
    "_SHIELD_DESC",
    "_AMMO_DESC_DEF",
    "_CLIP_DESC_DEF",
    "_DAMAGE_DESC_DEF",
    "_SHIELD_DESC_DEF",
    "_1POINTS",
    "_234POINTS",
    "_567POINTS",
    "_HEALTH",
    "_REGENERATION",
    "_ARMOR",
    "_ULTIMATE",
    "_HEALTH_DESC",
    "_REGENERATION_DESC",
    "_ARMOR_DESC",
    "_ULTIMATE_DESC",
    "_SPECIAL_DESC",
    "_INVENTORY",
    "_SELECT_WEAPON",
    "_REFRESH",
    "_CONNECT",
    "_SERVER_NAME",
    "_SERVER_MAP",
    "_SERVER_MODE",
    "_SERVER_PLAYER",
    "_NOT_RANKED",
    "_SHOW",
    "_RATING_PLACE",
    "_QUIT_GAME",
    "_YES",
    "_NO",
    "_QUICK_MATCH",
    "_DEV_BACK",
    "_DEV_LOAD_MAP",
    "_CHOOSE_MAP",
    "_SIGNING_IN",
    "_RECONNECTING",
    "_QUEUES",
};

// Texts into which a screen substitutes values.
const std::pair<const char*, std::vector<const char*>> kPlaceholders[] = {
    {"_AMMO_DESC", {"%VALUE%", "%POINTS%"}},
    {"_CLIP_DESC", {"%VALUE%", "%POINTS%"}},
    {"_DAMAGE_DESC", {"%VALUE%", "%POINTS%"}},
    {"_SHIELD_DESC", {"%VALUE%", "%POINTS%"}},
};

// Splits at line feeds and always adds what follows the last one. "a|b\n" therefore gives "a|b"
// and an empty line, which is how a final line feed gets caught, and an empty text gives one empty
// line. Carriage returns stay in the line for the test to find.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

// One Cyrillic letter anywhere is enough. Looking at single bytes works because UTF-8 continuation
// bytes lie in 0x80..0xBF and cannot be taken for these lead bytes.
bool HasCyrillic(const std::string& utf8) {
  // Cyrillic letters U+0400..U+04FF are encoded with the lead bytes 0xD0..0xD3.
  return std::any_of(utf8.begin(), utf8.end(), [](char c) {
    // Where char is signed, 0xD0 reads as -48 and would fail the range check without the cast.
    auto b = static_cast<unsigned char>(c);
    return b >= 0xD0 && b <= 0xD3;
  });
}

// The parameter is the language code, used both in the file's name and for Lang::Load. The loaded
// texts are static, so they are dropped after each test.
struct ShippedFile : ::testing::TestWithParam<const char*> {
  void TearDown() override { Lang::ResetStatics(); }
};

}  // namespace

// Reads the raw file rather than the loaded table, so that malformed lines show up before the
// loader has interpreted them.
TEST_P(ShippedFile, EveryLineIsOneKeyAndOneText) {
  const std::string name = std::string("local_") + GetParam();
  auto text = engine::Resources::ReadText(name);
  ASSERT_TRUE(text) << name << " is not in the data folder";
  std::set<std::string> seen;
  int n = 0;
  for (const std::string& line : Lines(*text)) {
    ++n;
    SCOPED_TRACE(name + " line " + std::to_string(n) + ": " + line);
    size_t bar = line.find('|');
    // Fatal, because the split below needs a real position: with npos, bar + 1 wraps to 0 and the
    // whole line would pass as the value.
    ASSERT_NE(bar, std::string::npos) << "no \"|\" (an empty line or a final line feed?)";
    EXPECT_EQ(line.find('|', bar + 1), std::string::npos) << "a third field";
    std::string key = line.substr(0, bar), value = line.substr(bar + 1);
    // The length check refuses a lone underscore.
    EXPECT_TRUE(key.size() > 1 && key[0] == '_') << "keys start with an underscore";
    EXPECT_TRUE(seen.insert(key).second) << "key defined twice";
    EXPECT_FALSE(value.empty());
    EXPECT_EQ(line.find('\r'), std::string::npos);
    EXPECT_TRUE(value.front() != ' ' && value.back() != ' ') << "blank at an end of the text";
    // Compares two truth values: each Russian text must hold a Cyrillic letter, so one purely in
    // Latin letters or digits fails, and an English text must hold none.
    EXPECT_EQ(HasCyrillic(value), std::string(GetParam()) == "ru") << "text in the wrong language";
  }
  Lang::Load(GetParam());
  // Ties the loader to the raw count, so a line that it skips or merges is noticed.
  EXPECT_EQ(Lang::strarr.size(), static_cast<size_t>(n)) << "every line made an entry";
}

TEST_P(ShippedFile, EveryKeyHasItsTextAndItsPlaceholders) {
  Lang::Load(GetParam());
  for (const char* key : kKeys) {
    // Searches the table itself, so the verdict does not depend on what GetString returns for a
    // missing key.
    bool defined = std::any_of(Lang::strarr.begin(), Lang::strarr.end(),
                               [&](const Lang::LocalizedString& e) { return e.original == key; });
    EXPECT_TRUE(defined) << GetParam() << " lacks " << key;
  }
  for (const auto& [key, tokens] : kPlaceholders)
    for (const char* token : tokens)
      EXPECT_NE(Lang::GetString(key).find(token), std::string::npos) << GetParam() << " " << key << " lacks " << token;
  // The reverse check: a percent sign is allowed only in texts listed in kPlaceholders. A plain
  // "50%" under another key fails too.
  for (const Lang::LocalizedString& e : Lang::strarr) {
    if (e.localized.find('%') == std::string::npos) continue;
    EXPECT_TRUE(std::any_of(std::begin(kPlaceholders), std::end(kPlaceholders),
                            [&](const auto& p) { return e.original == p.first; }))
        << GetParam() << " " << e.original << " has a placeholder no screen fills";
  }
}

// Runs both parameterised tests once per language; a new language needs its code here and its own
// rule in the Cyrillic check.
INSTANTIATE_TEST_SUITE_P(Languages, ShippedFile, ::testing::Values("en", "ru"));

TEST(ShippedFiles, BothLanguagesDefineTheSameKeysAndNothingElse) {
  // Copies the keys into a set, because the next Load works on the same static table. Load has to
  // replace the earlier entries: if it appended, the second set would also contain the first
  // language's keys.
  auto keysOf = [](const char* local) {
    Lang::Load(local);
    std::set<std::string> keys;
    for (const auto& e : Lang::strarr) keys.insert(e.original);
    return keys;
  };
  std::set<std::string> en = keysOf("en"), ru = keysOf("ru");
  // A plain TEST has no fixture to clear the table, so it is done here once both sets are copied.
  Lang::ResetStatics();
  EXPECT_EQ(en, ru);
  std::set<std::string> known(std::begin(kKeys), std::end(kKeys));
  // Walking the English keys is enough, as the line above compares them with the Russian ones.
  // Keys missing from the files are caught by the per-language test.
  for (const std::string& k : en) EXPECT_TRUE(known.count(k)) << k << " is in the files but no screen uses it";
}
