#include "engine/core/Prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

using engine::Prefs;

namespace {
struct TempPrefs : ::testing::Test {
  // The process id and test name make the path unique, so tests running in parallel don't meet in
  // one file.
  std::string path = (std::filesystem::temp_directory_path() /
                      ("prefs_test_" + std::to_string(::getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                         .string();
  void SetUp() override {
    std::remove(path.c_str());
    Prefs::Open(path);
  }
  void TearDown() override { std::remove(path.c_str()); }
};
}  // namespace

TEST_F(TempPrefs, ValuesSurviveReopenWithAnyBytes) {
  Prefs::SetInt("weaponset_2_primary_1234", 21);
  Prefs::SetFloat("sens", 2.5f);
  // The literal has 21 characters; the length of 22 takes in its terminating zero, so an embedded
  // NUL byte must survive too, next to the newline and the percent sign.
  Prefs::SetString("odd key %\n", std::string("two\nlines and % and \x01", 22));
  ASSERT_TRUE(Prefs::Flush());
  Prefs::Open(path);
  EXPECT_EQ(Prefs::GetInt("weaponset_2_primary_1234"), 21);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("sens"), 2.5f);
  EXPECT_EQ(Prefs::GetString("odd key %\n"), std::string("two\nlines and % and \x01", 22));
  EXPECT_EQ(Prefs::GetInt("missing", 7), 7);
  EXPECT_EQ(Prefs::GetInt("sens", -1), -1) << "a float key read as int gives the fallback";
}

TEST_F(TempPrefs, FileIsOwnerOnlyAndDeletedKeysStayDeleted) {
  Prefs::SetString("token", "secret");
  Prefs::SetInt("gone", 1);
  Prefs::DeleteKey("gone");
  ASSERT_TRUE(Prefs::Flush());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Prefs::Open(path);
  EXPECT_FALSE(Prefs::HasKey("gone"));
  EXPECT_TRUE(Prefs::HasKey("token"));
}

TEST_F(TempPrefs, BrokenLinesAreSkippedTheRestIsKept) {
  // The temporary stream closes at the end of this statement, so the text is written out before
  // Open reads it. In the esc line the percent sign is followed by a single digit, which makes the
  // whole line unusable.
  std::ofstream(path) << "i good 5\ngarbage\ni bad notanumber\ns esc %4\nf fl 0.5\n";
  Prefs::Open(path);
  EXPECT_EQ(Prefs::GetInt("good"), 5);
  EXPECT_FALSE(Prefs::HasKey("bad"));
  EXPECT_FALSE(Prefs::HasKey("esc"));
  EXPECT_FLOAT_EQ(Prefs::GetFloat("fl"), 0.5f);
}

// A link planted where the temporary file used to be written is left alone, and so is its target:
// the token never reaches a file of someone else's choosing, and no temporary file stays behind.
TEST(PrefsFile, APlantedLinkIsNeverFollowedAndNoTemporaryFileStays) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("prefs_link_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path prefs = dir / "prefs", victim = dir / "victim";
  std::ofstream(victim) << "untouched";
  std::filesystem::create_symlink(victim, dir / "prefs.tmp");
  Prefs::Open(prefs.string());
  Prefs::SetString("token", "SECRET-TOKEN");
  ASSERT_TRUE(Prefs::Flush());
  std::ifstream v(victim);
  std::string text((std::istreambuf_iterator<char>(v)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "untouched");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"prefs", "prefs.tmp", "victim"}));
  // is_symlink looks at the link itself, so a regular file put in its place under the same name
  // would fail here.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "prefs.tmp"));
  Prefs::Open(prefs.string());
  EXPECT_EQ(Prefs::GetString("token"), "SECRET-TOKEN");
  Prefs::Open("");
  std::filesystem::remove_all(dir);
}

// A store that is no regular file (a device such as /dev/null, a pipe) is neither read, which
// would wait on a pipe for a writer, nor replaced by the rename that saves: it stays what it was,
// and the values are kept in memory.
TEST(PrefsFile, AStoreThatIsNoRegularFileIsLeftAlone) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("prefs_fifo_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path pipe = dir / "prefs";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  Prefs::Open(pipe.string());
  Prefs::SetString("token", "kept");
  EXPECT_FALSE(Prefs::Flush());
  EXPECT_EQ(std::filesystem::status(pipe).type(), std::filesystem::file_type::fifo);
  EXPECT_EQ(Prefs::GetString("token"), "kept");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"prefs"})) << "no temporary file stays";
  Prefs::Open("");
  std::filesystem::remove_all(dir);
}
