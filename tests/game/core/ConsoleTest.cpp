/*
 * Exercises the console from the typed line to its effect: a line is split into words, matched to
 * a command by name and word count, run, and the result read back from the application flags, the
 * preferences or the console's own log. The log, the history and the open state are static and
 * shared by every Console, so the fixture resets them before and after its tests. Tests of pure
 * functions and of the per-object FPS counter do without the fixture.
 */
#include "game/core/Console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Prefs.h"
#include "game/state/Config.h"

using engine::Application;

namespace {

// A console with empty lists, the application flags at their defaults and a throw-away
// preference store.
struct ConsoleFixture : ::testing::Test {
  Console console;
  // The process id and the test name keep the path unique, so tests running in parallel do not
  // write to one another's store.
  std::string prefs = (std::filesystem::temp_directory_path() /
                       ("console_test_" + std::to_string(::getpid()) + "_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                          .string();
  void SetUp() override {
    game::DefineSettings();
    Console::ResetStatics();
    engine::Prefs::Open(prefs);
    Application::targetFrameRate = -1;
    Application::vSyncCount = 1;
    Application::quitRequested = false;
  }
  void TearDown() override {
    Console::ResetStatics();
    Application::targetFrameRate = -1;
    Application::vSyncCount = 1;
    Application::quitRequested = false;
    // Moves the store to another path first, so that the file removed next is no longer the open
    // one.
    engine::Prefs::Open(prefs + ".none");
    std::remove(prefs.c_str());
  }
};

}  // namespace

TEST(ConsoleWords, EverySingleSpaceSplits) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Console::SplitWords("rcon kick bob"), (V{"rcon", "kick", "bob"}));
  // Two spaces in a row leave an empty word between them. That word counts, so this line has four
  // words and fails the exact word counts tested below.
  EXPECT_EQ(Console::SplitWords("rcon kick  bob"), (V{"rcon", "kick", "", "bob"}));
  EXPECT_EQ(Console::SplitWords(" quit "), (V{"", "quit", ""}));
  EXPECT_EQ(Console::SplitWords(""), (V{""}));
}

TEST(ConsoleWords, WordCountsAreExact) {
  // A null second entry means that no command is found. The table pins the accepted counts: rcon
  // and map take two or three words, tp three and fps_max two, while quit is found with one word
  // as well as with three. A trailing space adds an empty word, so "fps_max 60 " has three and is
  // refused.
  const std::pair<const char*, const char*> cases[] = {
      {"rcon kick", "rcon"},       {"rcon kick bob", "rcon"}, {"rcon kick  bob", nullptr}, {"rcon", nullptr},
      {"map map6", "map"},         {"map map6 v1", "map"},    {"map", nullptr},            {"map a b c", nullptr},
      {"tp 1 2", "tp"},            {"tp 1", nullptr},         {"quit", "quit"},            {"quit now please", "quit"},
      {"fps_max 60", "fps_max"},   {"fps_max  60", nullptr},  {"fps_max 60 ", nullptr},    {"fps_max", nullptr},
      {"FPS_MAX 60", nullptr},     {"fps", nullptr},          {"", nullptr},
  };
  for (auto [line, want] : cases) {
    const Console::CommandDef* c = Console::Find(Console::SplitWords(line));
    if (want) {
      ASSERT_NE(c, nullptr) << line;
      EXPECT_EQ(c->name, want) << line;
    } else {
      EXPECT_EQ(c, nullptr) << line;
    }
  }
}

TEST(ConsoleWords, EveryCommandIsListedOnce) {
  std::set<std::string_view> names;
  // The insert reports false for a name already in the set, so a duplicate fails with its name
  // shown.
  for (const auto& c : Console::Commands()) EXPECT_TRUE(names.insert(c.name).second) << c.name;
  // Adding or removing a command means changing this count too.
  EXPECT_EQ(names.size(), 43u);
}

TEST_F(ConsoleFixture, FpsMaxHasAFloorOf30AndIgnoresWhatIsNotANumber) {
  // Valid whole numbers below 30 are raised to 30, even negative ones. An expected -1 means the
  // line was ignored: trailing letters, decimals, a doubled sign, a lone sign and a value too
  // large for an int all count as no number.
  const std::pair<const char*, int> cases[] = {{"fps_max 10", 30}, {"fps_max 60", 60},  {"fps_max 30", 30},
                                               {"fps_max 29", 30}, {"fps_max -5", 30},  {"fps_max +120", 120},
                                               {"fps_max x", -1},  {"fps_max 6o", -1},  {"fps_max 99999999999", -1},
                                               {"fps_max +-50", -1},  {"fps_max +", -1},   {"fps_max 60.5", -1},
                                               {"fps_max", -1},    {"fps_max 60 1", -1}};
  for (auto [line, want] : cases) {
    // Back to -1 before each line, so that finding -1 afterwards proves the line had no effect and
    // no earlier rate is mistaken for a result.
    Application::targetFrameRate = -1;
    Console::ParsingCommand(line);
    EXPECT_EQ(Application::targetFrameRate, want) << line;
  }
}

TEST_F(ConsoleFixture, VsyncSetsTheCountAndSaysSo) {
  Console::ParsingCommand("vsync 2");
  EXPECT_EQ(Application::vSyncCount, 2);
  EXPECT_EQ(Console::loglist.back(), "set vsync = 2");
  Console::ParsingCommand("vsync off");
  // The refused word leaves the count at 2, and the last log line is the typed line itself, with
  // no confirmation after it.
  EXPECT_EQ(Application::vSyncCount, 2);
  EXPECT_EQ(Console::loglist.back(), "vsync off");
}

TEST_F(ConsoleFixture, ShowFpsIsOnOnlyForOne) {
  Console::ParsingCommand("showfps 1");
  EXPECT_TRUE(Console::showfps);
  // A word that is no number leaves the flag as it was, whereas 2 is a number other than 1 and
  // switches the readout off.
  Console::ParsingCommand("showfps x");
  EXPECT_TRUE(Console::showfps);
  Console::ParsingCommand("showfps 2");
  EXPECT_FALSE(Console::showfps);
}

TEST_F(ConsoleFixture, SensitivitiesPersist) {
  Console::ParsingCommand("sens 2.5");
  Console::ParsingCommand("zoomsens 0.75");
  Console::ParsingCommand("zoomsens fast");
  // The C library's float parsing accepts "nan", so this needs its own refusal; the 2.5 stored
  // above must survive it.
  Console::ParsingCommand("sens nan");
  // Flushing and opening the same path again makes the checked values take the trip through the
  // file.
  ASSERT_TRUE(engine::Prefs::Flush());
  engine::Prefs::Open(prefs);
  EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("sens"), 2.5f);
  EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("zoomsens"), 0.75f);
}

TEST_F(ConsoleFixture, QuitPatchClearcacheAndModule) {
  Console::ParsingCommand("module x y");
  Console::ParsingCommand("clearcache");
  EXPECT_EQ(Console::loglist.back(), "cache cleaned");
  Console::ParsingCommand("patch");
  EXPECT_EQ(Console::loglist.back(), "<color=red>Application patch: </color>" + Application::DataPath());
  EXPECT_FALSE(Application::quitRequested);
  Console::ParsingCommand("quit");
  EXPECT_TRUE(Application::quitRequested);
}

TEST_F(ConsoleFixture, TheLogAndTheHistoryKeepTheNewest32) {
  engine::log::SetQuiet(true);
  for (int i = 1; i <= 33; ++i) Console::Log("line " + std::to_string(i));
  ASSERT_EQ(Console::loglist.size(), 32u);
  EXPECT_EQ(Console::loglist.front(), "line 2");
  EXPECT_EQ(Console::loglist.back(), "line 33");
  // Of 40 commands the first 8 fall out, which leaves 9 to 40. As module prints nothing of its
  // own, every command adds a single log line, and the log also starts at "module 9".
  for (int i = 1; i <= 40; ++i) Console::ParsingCommand("module " + std::to_string(i));  // a silent command
  engine::log::SetQuiet(false);
  ASSERT_EQ(Console::cmdlist.size(), 32u);
  EXPECT_EQ(Console::cmdlist.front(), "module 9");
  EXPECT_EQ(Console::loglist.front(), "module 9") << "command lines are log lines too";
}

// A line that is no command says so on the console (and in the log) right after the line itself.
TEST_F(ConsoleFixture, UnknownCommandsAndWrongWordCountsAreSaid) {
  engine::log::SetQuiet(true);
  const std::pair<const char*, const char*> cases[] = {
      {"nosuch 1 2", "unknown command: nosuch"},
      {"FPS_MAX 60", "unknown command: FPS_MAX"},
      {"fps_max", "fps_max: wrong number of words"},
      {"fps_max  60", "fps_max: wrong number of words"},
  };
  for (auto [line, said] : cases) {
    Console::ParsingCommand(line);
    ASSERT_GE(Console::loglist.size(), 2u);
    EXPECT_EQ(Console::loglist.back(), said) << line;
    // The typed line is logged before the complaint, so it is the last but one.
    EXPECT_EQ(Console::loglist[Console::loglist.size() - 2], line);
  }
  Console::ParsingCommand("module x y");
  EXPECT_EQ(Console::loglist.back(), "module x y") << "a known command says nothing of the kind";
  // An empty line still splits into one empty word, which matches no command, so it must be let
  // through without the unknown-command message.
  Console::ParsingCommand("");
  EXPECT_EQ(Console::loglist.back(), "") << "an empty line is no mistake";
  engine::log::SetQuiet(false);
}

TEST_F(ConsoleFixture, UpRecallsTheNewerThenTheOlderThenStays) {
  // With no history the call reports false and leaves the input line alone.
  EXPECT_FALSE(console.HistoryUp());
  EXPECT_EQ(console.command, "");
  Console::ParsingCommand("showfps 1");
  Console::ParsingCommand("fps_max 60");
  // The third step has nothing older to go to and stays on the oldest entry, still reporting
  // success.
  const char* want[] = {"fps_max 60", "showfps 1", "showfps 1"};
  for (const char* w : want) {
    EXPECT_TRUE(console.HistoryUp());
    EXPECT_EQ(console.command, w);
  }
  Console::ParsingCommand("vsync 0");
  EXPECT_EQ(Console::cmdoffset, -1) << "a new command starts browsing from the newest again";
  console.HistoryUp();
  EXPECT_EQ(console.command, "vsync 0");
}

TEST_F(ConsoleFixture, ReturnRunsTheLineAndF10ClosesWithoutReopeningOnRelease) {
  Console::SetActive(true);
  console.command = "fps_max 45";
  EXPECT_TRUE(console.OnInputKey(Console::Key::Return));
  EXPECT_EQ(Application::targetFrameRate, 45);
  EXPECT_EQ(console.command, "");
  EXPECT_EQ(Console::cmdlist.back(), "fps_max 45");

  // Closing with F10 throws away the unfinished text without running it.
  console.command = "half typed";
  EXPECT_TRUE(console.OnInputKey(Console::Key::F10));
  EXPECT_FALSE(Console::isActive());
  EXPECT_EQ(console.command, "");
  // The press was taken by the input field's handler, but its release arrives through OnKey. That
  // one release must be swallowed, or the console would open again at once. The next full press
  // and release then opens it as usual.
  EXPECT_TRUE(console.OnKey(Console::Key::F10, false)) << "an F10 release ends the frame's console work";
  EXPECT_FALSE(Console::isActive()) << "the release of the closing press is not a toggle";
  EXPECT_FALSE(console.OnKey(Console::Key::F10, true));
  console.OnKey(Console::Key::F10, false);
  EXPECT_TRUE(Console::isActive());
  Console::ToggleActive();
  EXPECT_FALSE(Console::isActive());
}

TEST_F(ConsoleFixture, MinusAndEqualsToggleFullScreenOnPress) {
  // The fixture does not reset the full-screen flag, so the test compares with the value it found.
  // Two presses bring that value back for whatever runs next.
  bool before = engine::Screen::fullScreen;
  EXPECT_FALSE(console.OnKey(Console::Key::Minus, true));
  EXPECT_NE(engine::Screen::fullScreen, before);
  console.OnKey(Console::Key::Equals, false);
  EXPECT_NE(engine::Screen::fullScreen, before) << "a release changes nothing";
  console.OnKey(Console::Key::Equals, true);
  EXPECT_EQ(engine::Screen::fullScreen, before);
}

TEST(ConsoleInput, OnlyLettersDigitsSpaceDashDotUnderscoreAndSlashPass) {
  for (char32_t c : std::u32string(U"azAZ09 -._/")) EXPECT_TRUE(Console::AcceptsChar(c)) << static_cast<int>(c);
  // The list includes Cyrillic and accented letters, a no-break space and the delete character:
  // letters and digits mean the ASCII ones, so a locale-aware character test would let too much
  // through.
  for (char32_t c : std::u32string(U"\n\t|\\+=,;:'\"`~!@#$%^&*()[]{}<>?ёЖé\u00a0\x7f"))
    EXPECT_FALSE(Console::AcceptsChar(c)) << static_cast<int>(c);
  EXPECT_FALSE(Console::AcceptsChar(0));
}

TEST(ConsoleFps, TheReadoutAveragesEveryHalfSecondAndIsColouredByRate) {
  // Frame times that are exact in binary, so that four or more frames fill 0.5 s exactly.
  const std::tuple<float, const char*, BaseColor> cases[] = {
      {1.0f / 16, "FPS 16", BaseColor::Red},
      {1.0f / 32, "FPS 32", BaseColor::Yellow},
      {1.0f / 64, "FPS 64", BaseColor::Green},
      {1.0f / 8, "FPS 8", BaseColor::Red},
  };
  for (auto [dt, text, color] : cases) {
    Console c;
    // Black is none of the expected colours, so a match shows that the counter set the colour
    // itself.
    c.fps_color = BaseColor::Black;
    // For example, 0.5 s holds 8 frames of 1/16 s or 4 frames of 1/8 s; the loop below stops one
    // frame short.
    int n = static_cast<int>(0.5f / dt);
    for (int i = 0; i < n - 1; ++i) c.StepFps(dt);
    EXPECT_EQ(c.fps_text, "") << text << ": not before half a second";
    // A frame of zero length has no rate. It must not divide by zero, nor count as a frame and
    // pull the average away from the expected text.
    c.StepFps(0.0f);
    c.StepFps(dt);
    EXPECT_EQ(c.fps_text, text);
    EXPECT_EQ(c.fps_color, color) << text;
    // Showing a result starts a new window: the frame count is zero and the full half second is
    // left again.
    EXPECT_EQ(c.frames, 0);
    EXPECT_FLOAT_EQ(c.timeleft, 0.5f);
  }
}

TEST(ConsoleFps, TheAverageIsOverFramesNotTime) {
  Console c;
  c.StepFps(0.25f);   // 4 fps
  c.StepFps(0.125f);  // 8 fps
  c.StepFps(0.125f);  // 8 fps: 0.5 s reached
  // Dividing frames by time would give 3 / 0.5 = 6 instead, so the text tells the two ways of
  // averaging apart.
  EXPECT_EQ(c.fps_text, "FPS 7") << "(4 + 8 + 8) / 3 = 6.67, shown with no decimals";
  EXPECT_EQ(c.fps_color, BaseColor::Red);
}
