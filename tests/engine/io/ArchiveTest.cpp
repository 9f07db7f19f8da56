#include "engine/io/Archive.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> TwoEntries() {
  ArchiveWriter w;
  w.Add("a.txt", Bytes(std::string(1000, 'a')));
  w.Add("dir/b.bin", Bytes("hello"), false);
  std::string err;
  return w.Finish(&err);
}

}  // namespace

TEST(Archive, RoundTripsEntriesInOrder) {
  std::string err;
  auto a = Archive::Open(TwoEntries(), {}, &err);
  ASSERT_TRUE(a) << err;
  ASSERT_EQ(a->entries().size(), 2u);
  EXPECT_EQ(a->entries()[0].name, "a.txt");
  EXPECT_EQ(a->entries()[1].name, "dir/b.bin");
  EXPECT_EQ(*a->Read("a.txt", &err), Bytes(std::string(1000, 'a')));
  EXPECT_EQ(*a->Read("dir/b.bin", &err), Bytes("hello"));
  EXPECT_FALSE(a->Read("missing", &err));
}

TEST(Archive, WriterIsDeterministic) { EXPECT_EQ(TwoEntries(), TwoEntries()); }

// Broken archives of every kind fail with a reason and never crash.
TEST(Archive, DamagedArchivesFailCleanly) {
  std::vector<uint8_t> good = TwoEntries();
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
      {"empty", {}},
      {"not a zip", Bytes("this is not a zip archive at all, only text")},
      {"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
      {"no directory end", std::vector<uint8_t>(good.begin(), good.end() - 10)},
  };
  for (auto& [what, bytes] : cases) {
    std::string err;
    EXPECT_FALSE(Archive::Open(bytes, {}, &err)) << what;
    EXPECT_FALSE(err.empty()) << what;
  }
}

TEST(Archive, ACorruptedEntryFailsItsReadOnly) {
  std::vector<uint8_t> z = TwoEntries();
  // The stored entry "hello" sits in the file as it is: change one letter so its CRC fails.
  for (size_t i = 0; i + 5 <= z.size(); ++i)
    if (std::string(z.begin() + static_cast<long>(i), z.begin() + static_cast<long>(i) + 5) == "hello") {
      z[i] = 'j';
      break;
    }
  std::string err;
  auto a = Archive::Open(z, {}, &err);
  ASSERT_TRUE(a) << err;
  EXPECT_TRUE(a->Read("a.txt", &err));
  EXPECT_FALSE(a->Read("dir/b.bin", &err));
  EXPECT_NE(err.find("checksum"), std::string::npos) << err;
}

TEST(Archive, LimitsRefuseOversizedArchives) {
  std::string err;
  ArchiveLimits entry;
  entry.maxEntrySize = 999;
  EXPECT_FALSE(Archive::Open(TwoEntries(), entry, &err));
  EXPECT_NE(err.find("too large"), std::string::npos) << err;
  ArchiveLimits total;
  total.maxTotalSize = 1004;
  EXPECT_FALSE(Archive::Open(TwoEntries(), total, &err));
  ArchiveLimits count;
  count.maxEntries = 1;
  EXPECT_FALSE(Archive::Open(TwoEntries(), count, &err));
  ArchiveLimits exact;
  exact.maxEntrySize = 1000;
  exact.maxTotalSize = 1005;
  exact.maxEntries = 2;
  EXPECT_TRUE(Archive::Open(TwoEntries(), exact, &err)) << err;
}

// A directory that declares a small size for a large deflated entry (a zip bomb's trick) never
// yields more than the declared bytes.
TEST(Archive, AnEntryLargerThanDeclaredIsRefused) {
  ArchiveWriter w;
  w.Add("big", std::vector<uint8_t>(200000, 0));
  std::string err;
  std::vector<uint8_t> z = w.Finish(&err);
  // Patch the uncompressed size (offset 24 in the local header, 24 in the central header) to 100.
  auto patch = [&](size_t off) {
    z[off] = 100, z[off + 1] = 0, z[off + 2] = 0, z[off + 3] = 0;
  };
  patch(22);  // local file header: uncompressed size
  for (size_t i = 0; i + 4 <= z.size(); ++i)
    if (z[i] == 'P' && z[i + 1] == 'K' && z[i + 2] == 1 && z[i + 3] == 2) patch(i + 24);  // central header
  auto a = Archive::Open(z, {}, &err);
  if (!a) return;  // refused at open: also fine
  auto r = a->Read("big", &err);
  EXPECT_FALSE(r);
}
