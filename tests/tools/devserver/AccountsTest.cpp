// The account store: sign-in by token, key checks, persistence and what it never stores.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/devserver/Accounts.h"
#include "tools/devserver/Names.h"
#include "tools/devserver/Shop.h"

using namespace devserver;
namespace fs = std::filesystem;

namespace {

// Gives each test a directory of its own for the account store and deletes it before and after.
// The tests sign accounts in by token, change them through the store and then check the result
// from outside: in the raw bytes on disk, through a second store opened on the same directory, or
// in the rating list. Where the disk matters, the first store lives in an inner block, so that it
// is destroyed before its files are looked at.
struct StoreDir : ::testing::Test {
  // Process id and test name together keep tests that run at the same time apart.
  fs::path dir = fs::temp_directory_path() / ("vt-accounts-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::remove_all(dir); }
  void TearDown() override { fs::remove_all(dir); }
  std::string AllBytes() {
    std::string all;
    // Reads the files directly in the directory, whatever their format, so a search covers
    // everything the store left there.
    for (const auto& e : fs::directory_iterator(dir)) {
      std::ifstream f(e.path(), std::ios::binary);
      std::ostringstream s;
      s << f.rdbuf();
      all += s.str();
    }
    return all;
  }
};

}  // namespace

TEST_F(StoreDir, TokenFindsItsAccountAndKeysAreCheckedAndNeverStored) {
  // The marker is 18 characters long, so the 24 searched for below are the marker and six x; a
  // token cut short on disk would be found too.
  const std::string token = "token-of-a-player-" + std::string(1500, 'x');
  std::string ukey1, ukey2, uid;
  int32_t gid = 0;
  {
    Accounts a;
    ASSERT_TRUE(a.Open(dir.string(), nullptr));
    a.SetNewAccount(shop::NewAccount());
    auto s1 = a.SignInToken(token);
    ASSERT_TRUE(s1);
    gid = s1->account.gid;
    uid = s1->account.uid;
    ukey1 = s1->ukey;
    EXPECT_EQ(s1->account.coins, shop::kStartCoins);
    EXPECT_EQ(s1->account.name, "PLAYER" + std::to_string(gid));
    auto s2 = a.SignInToken(token);
    ASSERT_TRUE(s2);
    EXPECT_EQ(s2->account.gid, gid);
    ukey2 = s2->ukey;
    EXPECT_NE(ukey1, ukey2);
    EXPECT_FALSE(a.CheckKey(uid, ukey1));  // replaced by the newer sign-in
    EXPECT_TRUE(a.CheckKey(uid, ukey2));
    EXPECT_FALSE(a.CheckKey(uid, "wrong"));
    // A uid with SQL quoting in it must match no account, even with a valid key.
    EXPECT_FALSE(a.CheckKey("' OR 1=1 --", ukey2));
    EXPECT_NE(a.SignInToken("another token")->account.gid, gid);
    // An empty token gets no account.
    EXPECT_FALSE(a.SignInToken(""));
  }
  const std::string bytes = AllBytes();
  EXPECT_EQ(bytes.find(token.substr(0, 24)), std::string::npos) << "the token is stored in the clear";
  EXPECT_EQ(bytes.find(ukey2), std::string::npos) << "the account key is stored in the clear";
}

TEST_F(StoreDir, ChangesSurviveReopeningAndNamesAreUnique) {
  int32_t gid = 0, other = 0;
  {
    Accounts a;
    ASSERT_TRUE(a.Open(dir.string(), nullptr));
    a.SetNewAccount(shop::NewAccount());
    Account acc = a.SignInToken("t1")->account;
    gid = acc.gid;
    other = a.SignInToken("t2")->account.gid;
    ASSERT_TRUE(shop::Buy(acc, BuyPerkKind(0), kPerkHealth, kCurrencyCoin).ok);
    // Buy changed only this local copy; Save puts the perk and the lower balance into the store,
    // before Credit adds to it.
    ASSERT_TRUE(a.Save(acc));
    ASSERT_TRUE(a.Rename(gid, "Боец", names::Fold("Боец")));
    EXPECT_FALSE(a.Rename(other, "бОЕЦ", names::Fold("бОЕЦ")));  // the same name folded
    ASSERT_TRUE(a.Credit({{gid, 700, 5000, 3, 1, true}, {other, 30, 300, 0, 2, false}}));
  }
  // A new store has nothing in memory from the first, so what it returns was read from disk.
  Accounts b;
  ASSERT_TRUE(b.Open(dir.string(), nullptr));
  auto acc = b.Get(gid);
  ASSERT_TRUE(acc);
  EXPECT_EQ(acc->name, "Боец");
  EXPECT_EQ(acc->Perk(0, kPerkHealth), 1);
  // The perk cost 1000 and the match brought 5000, so the balance ends 4000 above the start.
  EXPECT_EQ(acc->coins, shop::kStartCoins - 1000 + 5000);
  EXPECT_EQ(acc->exp, 700);
  EXPECT_EQ(acc->gamewin, 1);
  // One credit entry counts as one game played, and its true flag as one win.
  EXPECT_EQ(acc->gametotal, 1);
  EXPECT_EQ(b.Get(other)->deaths, 2);
  // The refused rename must leave the default name in place.
  EXPECT_EQ(b.Get(other)->name, "PLAYER" + std::to_string(other));
}

TEST_F(StoreDir, RatingNeedsEnoughGames) {
  Accounts a;
  ASSERT_TRUE(a.Open(dir.string(), nullptr));
  int32_t g1 = a.SignInToken("a")->account.gid, g2 = a.SignInToken("b")->account.gid;
  std::vector<MatchCredit> games;
  // Exactly the required number of games, so this also checks that the limit itself is enough.
  for (int i = 0; i < Accounts::kRatedGames; ++i) games.push_back({g1, 100, 0, 0, 0, false});
  ASSERT_TRUE(a.Credit(games));
  // A single game with a large gain: experience alone must not bring an account into the list.
  ASSERT_TRUE(a.Credit({{g2, 5000, 0, 0, 0, false}}));
  auto top = a.Top(500);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].gid, g1);
}
