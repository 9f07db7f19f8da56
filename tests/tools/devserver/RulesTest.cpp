// Names, purchases, rating pages, queues and content paths of the devserver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/devserver/ContentFiles.h"
#include "tools/devserver/MapInfo.h"
#include "tools/devserver/MatchMaker.h"
#include "tools/devserver/Names.h"
#include "tools/devserver/Rating.h"
#include "tools/devserver/Shop.h"

using namespace devserver;

// Length is counted in characters, not bytes: "Иван Петров" takes 21 bytes in UTF-8 but has 11
// characters, so it stays under the limit of 16.
TEST(DevserverNames, Verdicts) {
  using names::Verdict;
  // Some literals below are split, as in "\x90" "DMIN", because a hex escape takes in every hex
  // digit that follows; joined up, the D would become part of the escape.
  struct Case {
    const char* name;
    Verdict v;
  } cases[] = {
      {"Ivan_99", Verdict::Accepted},
      {"Иван Петров", Verdict::Accepted},       // Cyrillic of the basic range and one blank
      {"ab", Verdict::WrongLength},
      {"", Verdict::WrongLength},
      {"abcdefghijklmnopq", Verdict::WrongLength},  // 17 characters
      {"abcdefghijklmnop", Verdict::Accepted},      // 16
      {"Ёжик", Verdict::NotAllowed},               // U+0401 lies outside the basic range
      {"name-x", Verdict::NotAllowed},
      {" lead", Verdict::NotAllowed},
      {"two  blanks", Verdict::NotAllowed},
      {"<b>red</b>", Verdict::NotAllowed},
      {"SuperAdmin", Verdict::NotAllowed},
      {"\xD0\x90" "DMIN", Verdict::NotAllowed},          // a Cyrillic А in front
      {"\xD0\xB0" "dmin", Verdict::NotAllowed},          // a small Cyrillic а
      {"S\xD0\x95RV\xD0\x95R 1", Verdict::NotAllowed},  // Cyrillic Е twice
      {"V\xD0\x9ELTR\xD0\x90N\xD0\x95", Verdict::NotAllowed},
      {"m\xD0\xBE\xD0\xB4" "erator", Verdict::Accepted},  // д has no Latin twin: not "moderator"
      {"bad\xff\xfe", Verdict::NotAllowed},        // not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(names::Check(c.name), c.v) << c.name;
  // Both sides go through Fold, so the test demands one key for names that differ in letter case,
  // in either alphabet, without fixing what that key looks like.
  EXPECT_EQ(names::Fold("Иван ivan"), names::Fold("иВАН IVAN"));
}

namespace {

// Gives the account the base experience of the level and plenty of both currencies, so that the
// purchase rows turn on level, ownership and order rather than on money.
Account Rich(int level) {
  Account a = shop::NewAccount();
  a.exp = progress::BaseExp(level);
  a.coins = 1000000;
  a.crystals = 10000;
  return a;
}

}  // namespace

TEST(DevserverShop, StartingAccountOwnsTheFreeWeapons) {
  Account a = shop::NewAccount();
  // The comparison works both ways: a weapon with both prices at zero must be owned, and one with
  // a price in either currency must not be.
  for (const CatalogueWeapon& w : kCatalogueWeapons)
    EXPECT_EQ(a.weapons[static_cast<size_t>(w.id)] != 0, w.coin == 0 && w.crystal == 0) << w.weaponname;
}

TEST(DevserverShop, AcceptedAndRefusedPurchases) {
  // The same index 13 is passed to Buy as the item below. The rows at levels 10, 9, 8 and 7 are
  // built around level 10, so a changed catalogue stops the test here.
  const CatalogueWeapon& asval = kCatalogueWeapons[13];  // level 10 weapon
  ASSERT_EQ(asval.level, 10);
  struct Case {
    const char* what;
    // c is the kind of purchase and m the currency. For upgrades the weapon is packed into c and
    // iid picks the track; for perks c carries the class and iid picks the perk.
    int level, c, iid, m;
    bool ok;
  } cases[] = {
      {"weapon with coins at its level", 10, kBuyWeapon, 13, kCurrencyCoin, true},
      {"weapon with coins below its level", 9, kBuyWeapon, 13, kCurrencyCoin, false},
      {"weapon with crystals two levels early", 8, kBuyWeapon, 13, kCurrencyCrystal, true},
      {"weapon with crystals three levels early", 7, kBuyWeapon, 13, kCurrencyCrystal, false},
      {"starting weapon again", 1, kBuyWeapon, 0, kCurrencyCoin, false},
      {"unknown weapon", 1, kBuyWeapon, 29, kCurrencyCoin, false},
      {"unknown currency", 10, kBuyWeapon, 13, 2, false},
      {"skin of an owned weapon", 1, kBuySkin, 21, kCurrencyCoin, true},       // AK47 bear
      {"skin of a weapon not owned", 1, kBuySkin, 13, kCurrencyCoin, false},   // M4A1 wolf
      {"ammunition step", 1, BuyUpgradeKind(0), 0, kCurrencyCoin, true},
      {"magazine before ammunition", 1, BuyUpgradeKind(0), 1, kCurrencyCoin, false},
      {"damage of the mauser without magazine", 1, BuyUpgradeKind(15), 2, kCurrencyCoin, false},  // not owned
      {"magazine track the toz34 lacks", 1, BuyUpgradeKind(21), 1, kCurrencyCoin, false},
      {"health perk", 1, BuyPerkKind(2), 0, kCurrencyCoin, true},
      {"regeneration before health", 1, BuyPerkKind(2), 1, kCurrencyCrystal, false},
      {"ultimate has no predecessor", 1, BuyPerkKind(3), 3, kCurrencyCrystal, true},
      {"perk of class 4", 1, BuyPerkKind(4), 0, kCurrencyCoin, false},
  };
  for (const Case& k : cases) {
    // A fresh account for each row keeps one purchase from satisfying the ownership or order rule
    // of a later row.
    Account a = Rich(k.level);
    // Buy works on the account in place, so the copy has to be taken before the call.
    const Account before = a;
    shop::Result r = shop::Buy(a, k.c, k.iid, k.m);
    EXPECT_EQ(r.ok, k.ok) << k.what << ": " << r.why;
    if (!r.ok) {
      EXPECT_EQ(a, before) << k.what << " changed the account";
    }
  }
}

TEST(DevserverShop, PricesAreTakenInTheChosenCurrency) {
  Account a = Rich(12);
  shop::Buy(a, kBuyWeapon, 9, kCurrencyCoin);  // M4A1
  EXPECT_EQ(a.coins, 1000000 - kCatalogueWeapons[9].coin);
  // Paying in coins must leave crystals alone; the crystal sum further down also starts from this
  // full 10000.
  EXPECT_EQ(a.crystals, 10000);
  // Upgrade steps go one level at a time, at the price of the level already bought.
  shop::Buy(a, BuyUpgradeKind(0), 0, kCurrencyCrystal);
  // Repeating the same call buys the next step: the first costs 3 crystals and the second 9, which
  // leaves 9988.
  shop::Buy(a, BuyUpgradeKind(0), 0, kCurrencyCrystal);
  EXPECT_EQ(a.Track(0, 0), 2);
  EXPECT_EQ(a.crystals, 10000 - 3 - 9);
  // A perk step from level 3 to 4 of HEALTH costs 9 crystals or 9000 coins.
  for (int i = 0; i < 3; ++i) shop::Buy(a, BuyPerkKind(1), kPerkHealth, kCurrencyCoin);
  // Read after the first three steps, so the difference below holds the price of the fourth step
  // alone.
  int coins = a.coins;
  ASSERT_TRUE(shop::Buy(a, BuyPerkKind(1), kPerkHealth, kCurrencyCoin).ok);
  EXPECT_EQ(coins - a.coins, 9000);
}

TEST(DevserverShop, NotEnoughMoneyChangesNothing) {
  Account a = shop::NewAccount();
  // The largest balance that still falls short of the coin price.
  a.coins = kCatalogueWeapons[9].coin - 1;
  a.crystals = 0;
  const Account before = a;
  EXPECT_FALSE(shop::Buy(a, kBuyWeapon, 9, kCurrencyCoin).ok);
  EXPECT_FALSE(shop::Buy(a, kBuyWeapon, 9, kCurrencyCrystal).ok);
  EXPECT_EQ(a, before);
  // A track at its end refuses the next step.
  Account b = Rich(1);
  // Asserting each step makes sure that the track really is full before the refusal below is
  // tested.
  for (int i = 0; i < shop::TrackSteps(0, 0); ++i) ASSERT_TRUE(shop::Buy(b, BuyUpgradeKind(0), 0, kCurrencyCoin).ok);
  EXPECT_FALSE(shop::Buy(b, BuyUpgradeKind(0), 0, kCurrencyCoin).ok);
}

TEST(DevserverRating, PagesAndOwnPlace) {
  std::vector<Account> top;
  // Experience falls as i grows, so the list is already in rating order and an index in it equals
  // the zero-based place.
  for (int i = 0; i < 60; ++i) {
    Account a;
    a.gid = i + 1;
    a.name = "P" + std::to_string(i);
    a.exp = 10000 - i;
    a.gametotal = 5;
    top.push_back(a);
  }
  // Pages hold 25 rows and count from 0, so page 2 starts at place 50 and has 60 - 50 = 10 rows
  // left.
  rating::Page p = rating::Build(top, top[57], 2, 3);
  EXPECT_EQ(p.position, 57);
  ASSERT_EQ(p.rows.size(), 10u);  // places 50..59
  EXPECT_EQ(p.rows.front().pos, 50);
  // Pages beyond the end of the list come back empty.
  EXPECT_EQ(rating::Build(top, top[0], 19, 3).rows.size(), 0u);
  EXPECT_EQ(rating::Build(top, top[0], 20, 3).rows.size(), 0u);
  Account newcomer;
  newcomer.gid = 999;
  newcomer.gametotal = 1;
  // The newcomer is not in the list and has played 1 of the 3 games asked for by the last
  // argument, which gives 33 percent. The first page is still filled for such a player.
  rating::Page n = rating::Build(top, newcomer, 0, 3);
  EXPECT_EQ(n.position, rating::kNotRated);
  EXPECT_EQ(n.percent, 33);
  EXPECT_EQ(n.rows.size(), 25u);
}

TEST(DevserverMatchMaker, FullQueuesAndWaitingWithBots) {
  MatchMaker mm;
  for (int i = 1; i <= 3; ++i) mm.Join(i, 2, 0.0);  // 1 vs 1 takes two
  // The arguments are the current time, whether bots may fill up, the wait in the same unit, and
  // the free servers. A full match starts at 1.0, well before the wait of 20 is over.
  auto f = mm.Tick(1.0, false, 20.0, 5);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].members.size(), 2u);
  EXPECT_EQ(f[0].members[0].team, 0);
  EXPECT_EQ(f[0].members[1].team, 1);
  EXPECT_EQ(mm.Count(2), 1);
  // Without bots the third player waits; with bots, after the wait, the rest is bots.
  EXPECT_TRUE(mm.Tick(100.0, false, 20.0, 5).empty());
  // The third player joined at 0.0 and has waited 100, more than 20, so one bot takes the empty
  // place.
  auto g = mm.Tick(100.0, true, 20.0, 5);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].bots, 1);
  // A player is in one queue at a time; no free server means no match.
  mm.Join(7, 0, 0);
  // The second Join moves the player: queue 0 must be empty afterwards.
  mm.Join(7, 1, 0);
  EXPECT_EQ(mm.QueueOf(7), 1);
  EXPECT_EQ(mm.Count(0), 0);
  // Bots are allowed and the wait is long over, so the zero servers alone hold the match back.
  EXPECT_TRUE(mm.Tick(1000.0, true, 20.0, 0).empty());
}

TEST(DevserverContent, OnlyPlainNamesInsideTheFolder) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("vt-content-" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "map2_v0.webp") << "x";
  std::ofstream(dir / "sub" / "x.webp") << "x";
  // The link has a plain name inside the folder, so its name alone gives no ground for refusal;
  // what it is on disk must be looked at.
  fs::create_symlink("/etc/passwd", dir / "link.webp");
  EXPECT_TRUE(content::Resolve(dir, "/vtweb/android/data/map2_v0.webp"));
  EXPECT_TRUE(content::Resolve(dir, "/data/map2_v0.webp"));
  // sub/x.webp and map2_v0.webp do exist, so the first, second and seventh paths are refused for
  // their form, not for a missing file.
  for (const char* bad : {"/data/../map2_v0.webp", "/data/sub/x.webp", "/data//etc/passwd", "/data/link.webp",
                          "/data/.hidden", "/data/%2e%2e", "/map2_v0.webp", "/data/missing.webp", "/data/"})
    EXPECT_FALSE(content::Resolve(dir, bad)) << bad;
  // The path checks are EXPECT, which carry on after a failure, so the folder is removed even
  // then.
  fs::remove_all(dir);
}

TEST(DevserverContent, ConditionalRequestsAreAnsweredNotModifiedOnlyForTheSameFile) {
  namespace fs = std::filesystem;
  // 2027-01-05 05:20:53 UTC.
  const auto time = fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1799126453)));
  const content::Validators v = content::ValidatorsOf("pack bytes", time);
  EXPECT_EQ(v.lastModified, "Tue, 05 Jan 2027 05:20:53 GMT");
  // An HTTP entity tag includes its double quotes, which leaves 32 characters between them.
  ASSERT_EQ(v.etag.size(), 34u);
  EXPECT_NE(content::ValidatorsOf("pack bytes!", time).etag, v.etag) << "changed bytes, another tag, whatever the time";
  // With no tag sent, the date decides: a date equal to or later than the file's time means not
  // modified, one second earlier means modified. A date that does not parse in full counts as
  // absent, so the file is sent.
  const struct {
    std::string ifNoneMatch, ifModifiedSince;
    bool notModified;
  } cases[] = {
      {"", "", false},
      {v.etag, "", true},
      {"W/" + v.etag, "", true},
      {"\"other\", " + v.etag, "", true},
      {"*", "", true},
      {"\"other\"", v.lastModified, false},  // a tag that does not match decides, whatever the date
      {"", v.lastModified, true},
      {"", "Tue, 05 Jan 2027 05:20:54 GMT", true},
      {"", "Tue, 05 Jan 2027 05:20:52 GMT", false},
      {"", "yesterday", false},
      {"", v.lastModified + " extra", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(content::NotModified(v, c.ifNoneMatch, c.ifModifiedSince), c.notModified) << c.ifNoneMatch << " | " << c.ifModifiedSince;
}

TEST(DevserverMap, SightLinesAndPaths) {
  MapInfo m = MapInfo::Fallback("map2");
  // The box is given by its lowest and highest corners. A line at height 1 crosses it, one at
  // height 3 passes over the top at 2, and one ending at x = -2 stops short of the face at x = -1.
  Box crate{{-1, 0, -1}, {1, 2, 1}};
  EXPECT_TRUE(SegmentHitsBox({-5, 1, 0}, {5, 1, 0}, crate));
  EXPECT_FALSE(SegmentHitsBox({-5, 3, 0}, {5, 3, 0}, crate));
  EXPECT_FALSE(SegmentHitsBox({-5, 1, 0}, {-2, 1, 0}, crate));
  NavGrid nav(m);
  auto path = nav.Path(m.spawns[0][0].pos, m.capture.Center());
  // Must stop the test on an empty path, since back() below needs at least one point.
  ASSERT_FALSE(path.empty());
  for (const auto& p : path) EXPECT_TRUE(nav.Free(p));
  // The path has to end near the capture centre, not exactly on it.
  EXPECT_LT(glm::distance(path.back(), m.capture.Center()), 1.5f);
}
