// The account store of the master server: one SQLite file in the data folder, every change one
// transaction, every statement with bound parameters. Sign-in secrets are kept only as hashes.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/devserver/Account.h"

struct sqlite3;

namespace devserver {

/// The outcome of one match for one account, credited by the game servers.
struct MatchCredit {
  int32_t gid = 0;
  int32_t exp = 0, coins = 0, frags = 0, deaths = 0;
  bool won = false;
};

class Accounts {
 public:
  Accounts() = default;
  ~Accounts();
  Accounts(const Accounts&) = delete;
  Accounts& operator=(const Accounts&) = delete;

  /// Opens (creating when needed) DIR/accounts.db; false with ERR set when it cannot.
  bool Open(const std::string& dir, std::string* err);
  void Close();

  /// What a new account starts with (inventory, money); set before the first sign-in.
  void SetNewAccount(const Account& fresh) { fresh_ = fresh; }

  struct SignIn {
    Account account;
    std::string ukey;  // the fresh account key, to hand to the client once
  };
  /// Finds the account of TOKEN (by its hash) or creates it, and issues a new account key
  /// (only its hash is stored). Empty optional when the store fails.
  std::optional<SignIn> SignInToken(std::string_view token);

  /// The account whose uid is UID and whose current key is UKEY; none for a wrong pair.
  std::optional<Account> CheckKey(std::string_view uid, std::string_view ukey);

  std::optional<Account> Get(int32_t gid);

  /// Writes the profile, money, inventory and upgrades of ACC (not its name or secrets) in one
  /// transaction; false when the write failed (then nothing changed).
  bool Save(const Account& acc);

  /// Renames GID; false when another account has the name (compared case-folded) or on failure.
  bool Rename(int32_t gid, const std::string& name, const std::string& foldedName);

  /// Applies every credit in one transaction.
  bool Credit(const std::vector<MatchCredit>& credits);

  bool SetAdmin(int32_t gid, bool admin);

  /// Rated accounts (at least kRatedGames games) ordered by experience, best first, at most LIMIT.
  std::vector<Account> Top(int limit);
  static constexpr int kRatedGames = 3;

  int Count();

 private:
  bool Exec(const char* sql);
  bool Begin();
  bool Commit();
  void Rollback();

  sqlite3* db_ = nullptr;
  Account fresh_;
};

}  // namespace devserver
