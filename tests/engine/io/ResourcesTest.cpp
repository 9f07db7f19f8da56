/*
 * Checks how Resources finds and reads files below the folder set as the data path. The fixture
 * writes two small data folders into a temporary directory, and a test picks one with Use before
 * it looks anything up. Entries added in memory are covered too, as they take the place of files.
 * The data path and the memory entries outlive a test, so the teardown clears both.
 */
#include "engine/io/Resources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/Platform.h"

namespace fs = std::filesystem;
using engine::Application;
using engine::Resources;

namespace {

// Two data folders, switched between, each with its own files.
class ResourcesTest : public ::testing::Test {
 protected:
  // The process id keeps test runs at the same time apart. Tests within one process share this
  // path and rely on TearDown to empty it.
  fs::path root = fs::temp_directory_path() / ("resources_" + std::to_string(::getpid()));
  void SetUp() override {
    Write("one/GUI/logo.png", "png");
    Write("one/local_en.txt", "en");
    Write("one/Sounds/w/s_ak47_fire_0.ogg", "ogg");
    Write("one/prefabs/box", "box");
    Write("two/GUI/other.png", "other");
    fs::create_directories(root / "one/Map");  // a folder is not a resource
  }
  void TearDown() override {
    Application::SetDataPath("");
    Resources::ClearMemory();
    fs::remove_all(root);
  }
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    // The stream is a temporary, closed at the end of the statement, so the file is complete when
    // Write returns.
    std::ofstream(root / rel, std::ios::binary) << text;
  }
  void Use(const std::string& folder) { Application::SetDataPath((root / folder).string()); }
};

}  // namespace

TEST_F(ResourcesTest, FindsFilesByPathWithOrWithoutTheirExtension) {
  Use("one");
  // Single dots and doubled slashes are ignored, but a path with ".." is refused even where it
  // would end inside the data folder, as GUI/../local_en would.
  struct Case {
    const char* path;
    const char* text;  // null: not found
  } cases[] = {
      {"GUI/logo", "png"},
      {"GUI/logo.png", "png"},
      {"local_en", "en"},
      {"Sounds/w/s_ak47_fire_0", "ogg"},
      {"Sounds/w/./s_ak47_fire_0", "ogg"},
      {"Sounds//w/s_ak47_fire_0", "ogg"},
      {"./local_en", "en"},
      {"GUI/logo/", nullptr},
      {"GUI/..", nullptr},
      {"prefabs/box", "box"},
      {"prefabs/weapon/weapon_ak47", nullptr},
      {"gui/logo", nullptr},  // the folder's case counts
      {"Map", nullptr},
      {"GUI/../local_en", nullptr},
      {"/etc/passwd", nullptr},
      {"", nullptr},
  };
  // Exists, ReadText and Resolve have to agree on each path, so that a caller may test with one
  // and read with another.
  for (const Case& c : cases) {
    auto text = Resources::ReadText(c.path);
    EXPECT_EQ(Resources::Exists(c.path), c.text != nullptr) << c.path;
    if (c.text) {
      EXPECT_EQ(text.value_or("(none)"), c.text) << c.path;
      EXPECT_TRUE(fs::is_regular_file(Resources::Resolve(c.path))) << c.path;
    } else {
      EXPECT_FALSE(text) << c.path;
      EXPECT_TRUE(Resources::Resolve(c.path).empty()) << c.path;
    }
  }
}

TEST_F(ResourcesTest, FilesAreReadWholeByteForByte) {
  std::string big(3 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);
  Write("whole/packs/big", big);
  Write("whole/packs/empty", "");
  Use("whole");
  auto bytes = Resources::ReadBytes("packs/big");
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), big.size());
  // A plain char may be signed, in which case the byte 0xFF would compare as -1 against 255; the
  // cast makes both sides unsigned.
  EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), big.begin(), [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
  auto empty = Resources::ReadBytes("packs/empty");
  ASSERT_TRUE(empty) << "an empty file is there, with nothing in it";
  EXPECT_TRUE(empty->empty());
}

TEST_F(ResourcesTest, AnotherDataFolderIsListedAnew) {
  Use("one");
  EXPECT_TRUE(Resources::Exists("GUI/logo"));
  EXPECT_FALSE(Resources::Exists("GUI/other"));
  Use("two");
  // What was found in the first folder must not answer for the second.
  EXPECT_FALSE(Resources::Exists("GUI/logo"));
  EXPECT_EQ(Resources::ReadText("GUI/other").value_or(""), "other");
}

TEST_F(ResourcesTest, EntriesInMemoryWinOverFiles) {
  Use("one");
  // The name has no extension, yet it hides the file GUI/logo.png. Removing the entry uncovers the
  // file again, which was never touched.
  Resources::AddText("GUI/logo", "memory");
  Resources::AddText("nowhere/else", "here");
  EXPECT_EQ(Resources::ReadText("GUI/logo").value_or(""), "memory");
  EXPECT_TRUE(Resources::Exists("nowhere/else"));
  Resources::Remove("GUI/logo");
  EXPECT_EQ(Resources::ReadText("GUI/logo").value_or(""), "png");
}
