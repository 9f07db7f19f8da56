// The file-backed download cache: entries come back whole or not at all, damaged ones are dropped,
// nothing half-written is ever taken for an entry, and clearing empties the folder of its own files.
#include "engine/io/DownloadCache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;
using engine::DownloadCache;

namespace {

// GoogleTest builds a new fixture for each test, so a test may alter entry freely; the folder
// path, though, is the same for all tests of one process, which is why it is wiped both before and
// after each one.
struct FileCache : ::testing::Test {
  // The process id keeps test runs going on at the same time out of each other's folder. Must stay
  // declared before cache, whose initializer reads it.
  fs::path dir = fs::temp_directory_path() / ("vt-cache-" + std::to_string(::getpid()));
  std::unique_ptr<DownloadCache> cache = engine::OpenFileCache(dir.string());
  DownloadCache::Entry entry{"\"abc123\"", "Tue, 05 Jan 2027 05:20:53 GMT", {}};

  void SetUp() override {
    fs::remove_all(dir);
    // Since 7 is odd, any 256 bytes in a row hold every byte value, line breaks and zeros
    // included: i = 38 gives 266, stored as 10, a newline. An entry thus survives only if its
    // bytes are not treated as text.
    for (int i = 0; i < 5000; ++i) entry.bytes.push_back(static_cast<uint8_t>(i * 7));
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path File(const std::string& name, int version) const { return dir / (name + "@" + std::to_string(version) + ".entry"); }
  std::string Read(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The temporary stream truncates the old file and closes at the end of the statement, so the
  // text is written out before the next cache call. The folder must already exist, as a stream
  // creates none.
  void Write(const fs::path& p, const std::string& text) const { std::ofstream(p, std::ios::binary) << text; }
};

TEST_F(FileCache, AStoredEntryComesBackWholeUnderItsNameAndVersion) {
  EXPECT_FALSE(cache->Open("weapon_ak47_0", 5)) << "nothing stored yet, no folder yet";
  ASSERT_TRUE(cache->Store("weapon_ak47_0", 5, entry));
  auto e = cache->Open("weapon_ak47_0", 5);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->etag, entry.etag);
  EXPECT_EQ(e->lastModified, entry.lastModified);
  EXPECT_EQ(e->bytes, entry.bytes);
  EXPECT_FALSE(cache->Open("weapon_ak47_0", 6)) << "another version is another entry";
  // A new store replaces the entry whole and leaves no temporary file behind.
  entry.bytes.resize(10);
  entry.etag.clear();
  ASSERT_TRUE(cache->Store("weapon_ak47_0", 5, entry));
  e = cache->Open("weapon_ak47_0", 5);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->bytes.size(), 10u);
  EXPECT_EQ(e->etag, "");
  size_t files = 0;
  // Counts regular files of any name, so a leftover temporary file would raise the total to 2.
  for (const auto& f : fs::directory_iterator(dir)) files += f.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(FileCache, ADamagedOrPartialEntryIsDroppedAndNeverReturned) {
  // Each function gets the whole file text and returns the damaged form. The changed byte keeps
  // the length intact, so comparing sizes alone would not catch it.
  const std::vector<std::pair<const char*, std::function<std::string(std::string)>>> damages = {
      {"cut short", [](std::string t) { return t.substr(0, t.size() - 100); }},
      {"one byte changed", [](std::string t) { t[t.size() - 7] ^= 1; return t; }},
      {"bytes added", [](std::string t) { return t + "x"; }},
      {"header only", [](std::string t) { return t.substr(0, t.find("\n\n") + 2); }},
      {"cut inside the header", [](std::string t) { return t.substr(0, 20); }},
      {"not an entry", [](std::string) { return std::string("PK\x03\x04 a zip file\n\nbytes"); }},
      {"empty", [](std::string) { return std::string(); }},
  };
  for (const auto& [what, damage] : damages) {
    // Stored anew in each round, because the Open of the round before removed the file.
    ASSERT_TRUE(cache->Store("pack", 1, entry));
    Write(File("pack", 1), damage(Read(File("pack", 1))));
    EXPECT_FALSE(cache->Open("pack", 1)) << what;
    EXPECT_FALSE(fs::exists(File("pack", 1))) << what << ": the damaged entry is removed";
  }
}

TEST_F(FileCache, NamesOutsideThePlainSetAndValidatorsThatWouldSplitALineAreRefused) {
  for (const char* bad : {"", ".hidden", "../up", "a/b", "a@b", "a b", "a\nb"}) {
    EXPECT_FALSE(cache->Store(bad, 1, entry)) << bad;
    EXPECT_FALSE(cache->Open(bad, 1)) << bad;
  }
  EXPECT_FALSE(fs::exists(dir / ".." / "up@1.entry"));
  // Written out unchanged, this etag would end its line early and add a "size 1" line of its own.
  // The store still succeeds, giving up the etag but not the bytes.
  entry.etag = "\"x\"\r\nsize 1";
  ASSERT_TRUE(cache->Store("pack", 1, entry));
  auto e = cache->Open("pack", 1);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->etag, "") << "a validator with a line break is not kept";
  EXPECT_EQ(e->bytes, entry.bytes);
  EXPECT_EQ(DownloadCache::ConditionalHeaders(*e), std::vector<std::string>{"If-Modified-Since: " + entry.lastModified});
}

TEST_F(FileCache, ClearingDropsEntriesAndUnfinishedStoresButNothingElse) {
  EXPECT_EQ(cache->Clear(), "") << "a folder that does not exist yet is empty already";
  ASSERT_TRUE(cache->Store("a", 1, entry));
  ASSERT_TRUE(cache->Store("b", 2, entry));
  // Made by hand, since a completed Store leaves no such file.
  Write(dir / ".a.Xy12Zq.part", "half a store from a run that was killed");
  Write(dir / "notes.txt", "someone else's file");
  EXPECT_EQ(cache->Clear(), "");
  EXPECT_FALSE(cache->Open("a", 1));
  EXPECT_FALSE(cache->Open("b", 2));
  EXPECT_FALSE(fs::exists(dir / ".a.Xy12Zq.part"));
  EXPECT_TRUE(fs::exists(dir / "notes.txt"));
}

TEST(DownloadCacheHeaders, AskWithEveryValidatorTheServerSent) {
  EXPECT_EQ(DownloadCache::ConditionalHeaders({"\"t\"", "Mon, 04 Jan 2027 10:00:00 GMT", {}}),
            (std::vector<std::string>{"If-None-Match: \"t\"", "If-Modified-Since: Mon, 04 Jan 2027 10:00:00 GMT"}));
  // With no validator to send, the bytes alone yield no header, and the request stays
  // unconditional.
  EXPECT_TRUE(DownloadCache::ConditionalHeaders({"", "", {1, 2}}).empty());
}

}  // namespace
