/*
 * Keeps accounts in a SQLite file through a small RAII statement wrapper. Calls that touch
 * accounts prepare a Stmt, bind its parameters from 1, step it and read columns from 0; full rows
 * are built by ReadRow from the column list that Select puts into the query. Sign-in and match
 * credits group several statements between Begin and Commit and roll back on failure, while the
 * other updates rely on a single statement being atomic. Open must succeed first: without a handle
 * the public calls return an empty or false result.
 */
#include "tools/devserver/Accounts.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "tools/devserver/Crypto.h"

namespace devserver {
namespace {

// A prepared statement with bound parameters; finalised when it goes out of scope.
class Stmt {
 public:
  // A failed prepare is logged and leaves st_ null. Bind then does nothing and Step returns
  // SQLITE_ERROR, so callers need to test only the result of Step.
  Stmt(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) {
      engine::Log("Accounts - prepare: {}", sqlite3_errmsg(db));
      st_ = nullptr;
    }
  }
  // Finalising a null statement is a harmless no-op. A live statement would make sqlite3_close
  // refuse to close the database, so no Stmt may outlive the handle.
  ~Stmt() { sqlite3_finalize(st_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  bool ok() const { return st_ != nullptr; }
  Stmt& Bind(int i, int64_t v) {
    if (st_) sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  // SQLITE_TRANSIENT makes SQLite take its own copy during the call, so a temporary such as the
  // result of RandomHex can be bound even though it is gone before Step.
  Stmt& Bind(int i, std::string_view v) {
    if (st_) sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  template <size_t N>
  Stmt& Bind(int i, const std::array<uint8_t, N>& v) {
    if (st_) sqlite3_bind_blob(st_, i, v.data(), static_cast<int>(N), SQLITE_TRANSIENT);
    return *this;
  }
  /// SQLITE_ROW, SQLITE_DONE or an error code (logged).
  int Step() {
    if (!st_) return SQLITE_ERROR;
    int rc = sqlite3_step(st_);
    // A constraint violation is returned but not logged, because a name that is already taken is
    // an ordinary outcome for Rename and for the default-name loop.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && rc != SQLITE_CONSTRAINT)
      engine::Log("Accounts - step: {}", sqlite3_errmsg(db_));
    return rc;
  }
  // The column readers are valid only after Step has returned SQLITE_ROW.
  int64_t Int(int col) const { return sqlite3_column_int64(st_, col); }
  std::string Text(int col) const {
    const unsigned char* t = sqlite3_column_text(st_, col);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  }
  // Copies at most N bytes over a zeroed array, so a stored blob of another length still loads: 10
  // stored bytes read into 12 places leave the last two at 0, and 14 bytes lose their last two. A
  // NULL column gives all zeros.
  template <size_t N>
  void Blob(int col, std::array<uint8_t, N>& out) const {
    out.fill(0);
    const void* p = sqlite3_column_blob(st_, col);
    int n = sqlite3_column_bytes(st_, col);
    if (p && n > 0) std::memcpy(out.data(), p, std::min<size_t>(N, static_cast<size_t>(n)));
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

// ReadRow reads these by position, 0 for gid up to 14 for upgrades, so a column added or moved
// here must be changed there too.
constexpr const char* kColumns =
    "gid, uid, name, exp, frags, deaths, gamewin, gametotal, coins, crystals, admin, weapons, skins, perks, upgrades";

Account ReadRow(const Stmt& s) {
  Account a;
  a.gid = static_cast<int32_t>(s.Int(0));
  a.uid = s.Text(1);
  a.name = s.Text(2);
  a.exp = static_cast<int32_t>(s.Int(3));
  a.frags = static_cast<int32_t>(s.Int(4));
  a.deaths = static_cast<int32_t>(s.Int(5));
  a.gamewin = static_cast<int32_t>(s.Int(6));
  a.gametotal = static_cast<int32_t>(s.Int(7));
  a.coins = static_cast<int32_t>(s.Int(8));
  a.crystals = static_cast<int32_t>(s.Int(9));
  a.admin = s.Int(10) != 0;
  s.Blob(11, a.weapons);
  s.Blob(12, a.skins);
  s.Blob(13, a.perks);
  s.Blob(14, a.upgrades);
  return a;
}

// Callers pass c_str() of the returned temporary. That works because the text is compiled inside
// the Stmt constructor, before the temporary is destroyed.
std::string Select(const char* where) { return std::string("SELECT ") + kColumns + " FROM accounts " + where; }

}  // namespace

Accounts::~Accounts() { Close(); }

// Clearing db_ makes a second call harmless; Open and the destructor both rely on that.
void Accounts::Close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool Accounts::Open(const std::string& dir, std::string* err) {
  Close();
  std::error_code ec;
  // The error code is not examined here: if the folder is missing afterwards, opening the database
  // in it fails and reports the problem.
  std::filesystem::create_directories(dir, ec);
  std::string path = (std::filesystem::path(dir) / "accounts.db").string();
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and the message belongs to it,
    // so it is copied before Close.
    if (err) *err = db_ ? sqlite3_errmsg(db_) : "cannot open";
    Close();
    return false;
  }
  // A statement that meets another connection's lock retries for up to 2000 ms before it fails as
  // busy.
  sqlite3_busy_timeout(db_, 2000);
  // WAL with full sync: a completed transaction survives a killed process (and a power cut).
  bool ok = Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=FULL") &&
            Exec("CREATE TABLE IF NOT EXISTS accounts ("
                 " gid INTEGER PRIMARY KEY AUTOINCREMENT,"
                 " token_hash TEXT NOT NULL UNIQUE,"
                 " uid TEXT NOT NULL UNIQUE,"
                 " ukey_hash TEXT NOT NULL,"
                 " name TEXT NOT NULL,"
                 " name_key TEXT NOT NULL UNIQUE,"
                 " exp INTEGER NOT NULL DEFAULT 0, frags INTEGER NOT NULL DEFAULT 0,"
                 " deaths INTEGER NOT NULL DEFAULT 0, gamewin INTEGER NOT NULL DEFAULT 0,"
                 " gametotal INTEGER NOT NULL DEFAULT 0, coins INTEGER NOT NULL DEFAULT 0,"
                 " crystals INTEGER NOT NULL DEFAULT 0, admin INTEGER NOT NULL DEFAULT 0,"
                 " weapons BLOB, skins BLOB, perks BLOB, upgrades BLOB)");
  if (!ok) {
    if (err) *err = sqlite3_errmsg(db_);
    Close();
    return false;
  }
  return true;
}

bool Accounts::Exec(const char* sql) {
  char* msg = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    engine::Log("Accounts - exec: {}", msg ? msg : "?");
    sqlite3_free(msg);
    return false;
  }
  return true;
}
// IMMEDIATE takes the write lock at the start, so the lookup and the later write in SignInToken
// see the same state with no other writer in between.
bool Accounts::Begin() { return Exec("BEGIN IMMEDIATE"); }
bool Accounts::Commit() { return Exec("COMMIT"); }
void Accounts::Rollback() { Exec("ROLLBACK"); }

// Looks up the token's hash and either inserts a fresh account or replaces the key hash of the
// existing one, all in one transaction. The plain key exists only in the returned SignIn.
std::optional<Accounts::SignIn> Accounts::SignInToken(std::string_view token) {
  if (!db_ || token.empty()) return std::nullopt;
  const std::string tokenHash = crypto::Sha256Hex(token);
  SignIn out;
  out.ukey = crypto::RandomHex(16);
  const std::string ukeyHash = crypto::Sha256Hex(out.ukey);
  if (!Begin()) return std::nullopt;
  int64_t gid = 0;
  {
    Stmt s(db_, "SELECT gid FROM accounts WHERE token_hash = ?1");
    s.Bind(1, tokenHash);
    if (s.Step() == SQLITE_ROW) gid = s.Int(0);
  }
  // AUTOINCREMENT ids start at 1, so 0 can stand for "no such token".
  if (gid == 0) {
    const Account& f = fresh_;
    Stmt ins(db_,
             "INSERT INTO accounts (token_hash, uid, ukey_hash, name, name_key, coins, crystals, weapons, skins,"
             " perks, upgrades) VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    // The default name needs the gid, which exists only after the insert. Until then "#" and the
    // token hash fill both name columns, which must be non-null, with name_key also unique.
    ins.Bind(1, tokenHash).Bind(2, crypto::RandomHex(8)).Bind(3, ukeyHash).Bind(4, "#" + tokenHash);
    ins.Bind(5, f.coins).Bind(6, f.crystals).Bind(7, f.weapons).Bind(8, f.skins).Bind(9, f.perks).Bind(10, f.upgrades);
    if (ins.Step() != SQLITE_DONE) {
      Rollback();
      return std::nullopt;
    }
    gid = sqlite3_last_insert_rowid(db_);
    // The default name is PLAYER and the id; another account may already have chosen it.
    bool named = false;
    // With gid 7 the first try is PLAYER7, and the three further tries append "_" and four random
    // hex digits. A constraint failure undoes only that UPDATE, so the transaction stays usable
    // for the next try.
    for (int attempt = 0; attempt < 4 && !named; ++attempt) {
      std::string name = "PLAYER" + std::to_string(gid) + (attempt ? "_" + crypto::RandomHex(2) : "");
      Stmt up(db_, "UPDATE accounts SET name = ?1, name_key = ?2 WHERE gid = ?3");
      up.Bind(1, name).Bind(2, name).Bind(3, gid);
      named = up.Step() == SQLITE_DONE;
    }
    // The rollback also removes the row inserted above, so no account keeps the placeholder name.
    if (!named) {
      Rollback();
      return std::nullopt;
    }
  } else {
    // Overwriting the hash ends the previous key: from the commit on, CheckKey accepts only the
    // newly issued one.
    Stmt up(db_, "UPDATE accounts SET ukey_hash = ?1 WHERE gid = ?2");
    up.Bind(1, ukeyHash).Bind(2, gid);
    if (up.Step() != SQLITE_DONE) {
      Rollback();
      return std::nullopt;
    }
  }
  // A COMMIT that fails as busy leaves the transaction open, and the next BEGIN would then fail,
  // hence the rollback.
  if (!Commit()) {
    Rollback();
    return std::nullopt;
  }
  auto acc = Get(static_cast<int32_t>(gid));
  if (!acc) return std::nullopt;
  out.account = *acc;
  return out;
}

std::optional<Account> Accounts::CheckKey(std::string_view uid, std::string_view ukey) {
  if (!db_ || uid.empty() || ukey.empty()) return std::nullopt;
  std::string stored;
  int64_t gid = 0;
  {
    Stmt s(db_, "SELECT gid, ukey_hash FROM accounts WHERE uid = ?1");
    s.Bind(1, uid);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    gid = s.Int(0);
    stored = s.Text(1);
  }
  // Only the hash is stored, so the offered key is hashed the same way before the comparison.
  if (!crypto::SafeEqual(stored, crypto::Sha256Hex(ukey))) return std::nullopt;
  return Get(static_cast<int32_t>(gid));
}

std::optional<Account> Accounts::Get(int32_t gid) {
  if (!db_) return std::nullopt;
  Stmt s(db_, Select("WHERE gid = ?1").c_str());
  s.Bind(1, gid);
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  return ReadRow(s);
}

// An UPDATE that matches no row still ends in SQLITE_DONE, so the change count is what reveals an
// unknown gid.
bool Accounts::Save(const Account& a) {
  if (!db_) return false;
  Stmt s(db_,
         "UPDATE accounts SET exp = ?1, frags = ?2, deaths = ?3, gamewin = ?4, gametotal = ?5, coins = ?6,"
         " crystals = ?7, admin = ?8, weapons = ?9, skins = ?10, perks = ?11, upgrades = ?12 WHERE gid = ?13");
  s.Bind(1, a.exp).Bind(2, a.frags).Bind(3, a.deaths).Bind(4, a.gamewin).Bind(5, a.gametotal);
  s.Bind(6, a.coins).Bind(7, a.crystals).Bind(8, a.admin ? 1 : 0);
  s.Bind(9, a.weapons).Bind(10, a.skins).Bind(11, a.perks).Bind(12, a.upgrades).Bind(13, a.gid);
  // One statement is one transaction in SQLite (autocommit).
  return s.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

// A name_key held by another account violates the UNIQUE column and gives false. Setting an
// account's present name again succeeds, since SQLite counts matched rows even when their values
// stay equal.
bool Accounts::Rename(int32_t gid, const std::string& name, const std::string& foldedName) {
  if (!db_) return false;
  Stmt s(db_, "UPDATE accounts SET name = ?1, name_key = ?2 WHERE gid = ?3");
  s.Bind(1, name).Bind(2, foldedName).Bind(3, gid);
  return s.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

// Either every update is kept or none is. A gid without a row changes nothing and does not fail
// the batch, and a gid listed twice is credited twice, with two games counted. The cap keeps exp
// and coins within int32_t: 1999999900 + 250 becomes 2000000000.
bool Accounts::Credit(const std::vector<MatchCredit>& credits) {
  if (!db_) return false;
  if (credits.empty()) return true;
  if (!Begin()) return false;
  for (const MatchCredit& c : credits) {
    Stmt s(db_,
           "UPDATE accounts SET exp = MIN(exp + ?1, 2000000000), coins = MIN(coins + ?2, 2000000000),"
           " frags = frags + ?3, deaths = deaths + ?4, gamewin = gamewin + ?5, gametotal = gametotal + 1"
           " WHERE gid = ?6");
    // Negative amounts count as 0, so a credit can never lower a total.
    s.Bind(1, std::max(0, c.exp)).Bind(2, std::max(0, c.coins)).Bind(3, std::max(0, c.frags));
    s.Bind(4, std::max(0, c.deaths)).Bind(5, c.won ? 1 : 0).Bind(6, c.gid);
    if (s.Step() != SQLITE_DONE) {
      Rollback();
      return false;
    }
  }
  if (!Commit()) {
    Rollback();
    return false;
  }
  return true;
}

bool Accounts::SetAdmin(int32_t gid, bool admin) {
  if (!db_) return false;
  Stmt s(db_, "UPDATE accounts SET admin = ?1 WHERE gid = ?2");
  s.Bind(1, admin ? 1 : 0).Bind(2, gid);
  return s.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

// Equal experience is ordered by the lower gid, which keeps the ranking stable between calls. A
// step error ends the loop and returns the rows read so far.
std::vector<Account> Accounts::Top(int limit) {
  std::vector<Account> out;
  if (!db_) return out;
  Stmt s(db_, Select("WHERE gametotal >= ?1 ORDER BY exp DESC, gid ASC LIMIT ?2").c_str());
  s.Bind(1, kRatedGames).Bind(2, limit);
  while (s.Step() == SQLITE_ROW) out.push_back(ReadRow(s));
  return out;
}

int Accounts::Count() {
  if (!db_) return 0;
  Stmt s(db_, "SELECT COUNT(*) FROM accounts");
  return s.Step() == SQLITE_ROW ? static_cast<int>(s.Int(0)) : 0;
}

}  // namespace devserver
