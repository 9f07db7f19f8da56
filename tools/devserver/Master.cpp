/*
 * Keeps one session per connection and turns each client frame into account changes, queue moves
 * and replies. A connection is admitted in two steps, a token and then an account key, and only
 * the second puts an account id into its session. Later requests work on accounts read again from
 * the store, so a session holds no copy that could go stale. Time-driven work hangs on the tick:
 * late connections are dropped, queues become matches on free game servers, lobbies expire and
 * counts go out. Dropping a client erases its session at once, so no reference to that session may
 * be used afterwards.
 */
#include "tools/devserver/Master.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "tools/devserver/Crypto.h"
#include "tools/devserver/GameServer.h"
#include "tools/devserver/Names.h"
#include "tools/devserver/Rating.h"
#include "tools/devserver/Rules.h"
#include "tools/devserver/Shop.h"

namespace devserver {
namespace mm = mastermsg;
namespace {

constexpr size_t kMaxToken = 8192;  // bytes of a sign-in token, both parts together
constexpr size_t kChatMax = 128;
// Seconds a chat window lasts from its first line; a session gets kChatLines lines in each.
constexpr double kChatWindow = 5.0;
constexpr int kChatLines = 5;
constexpr size_t kMaxEarly = 16;  // requests kept while a sign-in is on its way
constexpr double kIgnoredLogEvery = 5.0;  // at most one "before signing in" line this often

// Two digits for each byte, leading zero included (0x0a gives "0a"), so equal contents always give
// the same text for the keys below.
std::string HexBytes(std::span<const uint8_t> b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t v : b) {
    s += kDigits[v >> 4];
    s += kDigits[v & 15];
  }
  return s;
}

// Brackets go before the length is measured, so only kept bytes count. The cut at kChatMax may
// split a UTF-8 character: if a three-byte one starts at byte 127, bytes 127 and 128 survive the
// resize, the loop removes the continuation byte and the last line the lead byte, leaving 126.
std::string CleanChat(std::string msg) {
  std::erase_if(msg, [](char c) { return c == '<' || c == '>'; });
  if (msg.size() > kChatMax) {
    msg.resize(kChatMax);
    while (!msg.empty() && (static_cast<unsigned char>(msg.back()) & 0xC0) == 0x80) msg.pop_back();
    if (!msg.empty() && static_cast<unsigned char>(msg.back()) >= 0xC0) msg.pop_back();
  }
  return msg;
}

}  // namespace

// The secret is drawn anew for each Master, so inventory and upgrades keys made before a restart
// no longer match afterwards.
Master::Master(Accounts& accounts, Options opt)
    : accounts_(accounts), opt_(std::move(opt)), secret_(crypto::RandomHex(32)) {
  accounts_.SetNewAccount(shop::NewAccount());
}

// Connections that have not signed in yet still have gid 0 and are not counted.
int Master::Online() const {
  return static_cast<int>(std::count_if(sessions_.begin(), sessions_.end(), [](const auto& kv) { return kv.second.gid > 0; }));
}

// The session keeps a plain pointer and does not own the peer, which has to stay valid until
// OnClose or Drop removes the session. The time stored here starts the sign-in limit that Tick
// enforces.
void Master::OnConnect(int id, Peer* peer, double now) {
  Session& s = sessions_[id];
  s.peer = peer;
  s.since = now;
}

// An unknown id is ignored, so a close reported again after Drop does no harm. The session goes
// first, so that QueueChanged writes only to the members who remain; the queue number is read
// before Leave, while the account is still in it.
void Master::OnClose(int id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  const int32_t gid = it->second.gid;
  sessions_.erase(it);
  if (gid > 0) {
    int q = mm_.QueueOf(gid);
    if (mm_.Leave(gid)) QueueChanged(q);
  }
}

void Master::Drop(int id, std::string_view why) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  engine::Log("Master - closing {}: {}", it->second.peer->Name(), why);
  it->second.peer->Close(why);
  OnClose(id);
}

// Accounts have at most one session because OnAuth closes an older one, so the first match is the
// only one. Pass a real account id: 0 would match a connection that has not signed in.
Master::Session* Master::ByGid(int32_t gid) {
  for (auto& [id, s] : sessions_)
    if (s.gid == gid) return &s;
  return nullptr;
}

// The key covers the account id and the contents, so it changes with them. The "inv:" and "upg:"
// prefixes keep a key of one kind from matching the other.
std::string Master::InventoryKey(const Account& a) const {
  return crypto::HmacHex(secret_, "inv:" + std::to_string(a.gid) + ":" + HexBytes(a.weapons) + HexBytes(a.skins)).substr(0, 32);
}

std::string Master::UpgradesKey(const Account& a) const {
  return crypto::HmacHex(secret_, "upg:" + std::to_string(a.gid) + ":" + HexBytes(a.perks) + HexBytes(a.upgrades)).substr(0, 32);
}

std::optional<Account> Master::CheckGameKey(int32_t gid, std::string_view key) {
  Session* s = ByGid(gid);
  // A session before sign-in has an empty game key; refusing that keeps gid 0 with an empty KEY
  // from passing.
  if (!s || s->gameKey.empty() || !crypto::SafeEqual(s->gameKey, key)) return std::nullopt;
  return accounts_.Get(gid);
}

// --- profile messages ------------------------------------------------------------------------

void Master::SendMoney(Session& s, const Account& a) { s.peer->Send(wire::Encode(mm::RecvMoney{a.crystals, a.coins})); }
void Master::SendInv(Session& s, const Account& a) {
  s.peer->Send(wire::Encode(mm::RecvInv{wire::Ints(a.weapons), wire::Ints(a.skins), InventoryKey(a)}));
}
void Master::SendUpgrades(Session& s, const Account& a) {
  s.peer->Send(wire::Encode(mm::RecvUpgrades{wire::Ints(a.perks), wire::Ints(a.upgrades), UpgradesKey(a)}));
}
void Master::SendStats(Session& s, const Account& a) {
  const int level = progress::Level(a.exp);
  s.peer->Send(wire::Encode(mm::RecvStats{a.exp, a.frags, a.deaths, a.gamewin, a.gametotal, level,
                                          progress::NextExp(a.exp), progress::BaseExp(level)}));
}
void Master::SendStatus(Session& s) {
  s.peer->Send(wire::Encode(mm::RecvStatus{Online(), mm_.Count(0), mm_.Count(1), mm_.Count(2)}));
}

void Master::SendProfile(Session& s, const Account& a) {
  SendMoney(s, a);
  SendInv(s, a);
  SendUpgrades(s, a);
  SendStatus(s);
}

// Accepts the negative number that stands for "in no queue", so callers can pass on the result of
// QueueOf unchecked.
void Master::QueueChanged(int qid) {
  if (qid < 0) return;
  const int n = mm_.Count(qid);
  for (int32_t gid : mm_.Members(qid))
    if (Session* s = ByGid(gid)) s->peer->Send(wire::Encode(mm::RecvMmStatus{qid, n}));
}

// --- dispatch --------------------------------------------------------------------------------

template <class M>
std::optional<M> Master::Read(int id, std::span<const uint8_t> msg) {
  auto m = wire::DecodeExact<M>(msg);
  if (!m) Drop(id, fmt::format("malformed {}", mm::NameOf(M::kId)));
  return m;
}

void Master::OnMessage(int id, std::span<const uint8_t> msg, double now) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  Session& s = it->second;
  // The frame is checked before its second byte is read as the message number.
  if (!wire::FrameOk(msg)) return Drop(id, "malformed frame");
  const int mid = msg[1];
  if (mm::NameOf(mm::Dir::Out, static_cast<uint8_t>(mid)).empty()) return Drop(id, fmt::format("unknown message {}", mid));
  // A failed Read has dropped the client (and its session): nothing more may touch S then.
  using Out = mm::Out;
  switch (static_cast<Out>(mid)) {
    // A ping is only checked for its layout; nothing is sent back.
    case Out::ping: Read<mm::SendPing>(id, msg); return;
    case Out::authgoogle2:
      if (auto m = Read<mm::SendAuthGoogle2>(id, msg)) OnAuthGoogle(id, s, *m);
      return;
    case Out::auth:
      if (auto m = Read<mm::SendAuth>(id, msg)) OnAuth(id, s, *m, now);
      return;
    default: break;
  }
  if (s.gid == 0) {
    // The client pipelines its sign-in: requests made while the account's authentication is on
    // its way are answered once it has arrived; before a token was accepted they are ignored.
    if (s.googleDone && s.early.size() < kMaxEarly) {
      // Copied because the span is only a view of the caller's buffer. OnAuth replays these in the
      // order they came; a 17th request is not kept and falls through to the ignored ones below.
      s.early.emplace_back(msg.begin(), msg.end());
      return;
    }
    // One line now and then, however fast a client sends: the log is not the client's to fill.
    if (s.ignoredSince >= 0 && now - s.ignoredSince < kIgnoredLogEvery) {
      ++s.ignoredUnlogged;
      return;
    }
    if (s.ignoredUnlogged > 0)
      engine::Log("Master - {} sent {} before signing in; ignored ({} more ignored since the last line)", s.peer->Name(),
                  mm::NameOf(mm::Dir::Out, static_cast<uint8_t>(mid)), s.ignoredUnlogged);
    else
      engine::Log("Master - {} sent {} before signing in; ignored", s.peer->Name(), mm::NameOf(mm::Dir::Out, static_cast<uint8_t>(mid)));
    s.ignoredSince = now;
    s.ignoredUnlogged = 0;
    return;
  }
  auto acc = accounts_.Get(s.gid);
  if (!acc) return Drop(id, "account vanished");
  switch (static_cast<Out>(mid)) {
    case Out::stats:
      if (Read<mm::SendStats>(id, msg)) SendStats(s, *acc);
      break;
    case Out::reload:
      if (Read<mm::SendReload>(id, msg)) {
        SendProfile(s, *acc);
        SendStats(s, *acc);
      }
      break;
    case Out::inv:
      if (Read<mm::SendInv>(id, msg)) SendInv(s, *acc);
      break;
    case Out::buy:
      if (auto m = Read<mm::SendBuy>(id, msg)) OnBuy(s, *m);
      break;
    case Out::name:
      if (auto m = Read<mm::SendName>(id, msg)) OnName(s, *m);
      break;
    case Out::list:
      if (Read<mm::SendList>(id, msg)) OnList(s);
      break;
    case Out::rank:
      if (auto m = Read<mm::SendRank>(id, msg)) OnRank(s, *m);
      break;
    case Out::play:
      if (auto m = Read<mm::SendPlay>(id, msg)) OnPlay(id, s, *m, now);
      break;
    case Out::chat:
      if (auto m = Read<mm::SendChat>(id, msg)) OnChat(s, *m, now);
      break;
    case Out::lobbyplayer:
      // The lobby's class choice: accepted and not used (the match takes the class the client
      // picks in the game).
      Read<mm::SendLobbyPlayer>(id, msg);
      break;
    case Out::rcon:
      if (auto m = Read<mm::SendRcon>(id, msg)) OnRcon(s, *m);
      break;
    // Known messages without a case here are ignored and do not cost the client its connection.
    default: break;
  }
}

// This does not sign the client in: it hands back the uid and key that OnAuth then checks. On
// failure nothing is sent, and the connection stays open until it tries again or runs into Tick's
// limit.
void Master::OnAuthGoogle(int id, Session& s, const mm::SendAuthGoogle2& m) {
  if (m.p0.size() + m.p1.size() > kMaxToken) return Drop(id, "sign-in token too long");
  const std::string token = m.p0 + m.p1;
  if (token.empty()) {
    // A hosting page signs in with the account id and key it got from the content host: its
    // send_auth follows at once, without waiting for an answer to this.
    engine::Log("Master - {} sent an empty sign-in token: no account from it (a host's account key may follow)", s.peer->Name());
    // googleDone stays false here, so requests that arrive before the account key are ignored, not
    // kept.
    return;
  }
  auto in = accounts_.SignInToken(token);
  if (!in) {
    engine::Log("Master - sign-in failed: the account store did not answer");
    return;
  }
  s.googleDone = true;
  engine::Log("Master - sign-in token accepted for account {}", in->account.gid);
  s.peer->Send(wire::Encode(mm::RecvAuthGoogle{in->account.uid, in->ukey}));
}

void Master::OnAuth(int id, Session& s, const mm::SendAuth& m, double now) {
  auto acc = accounts_.CheckKey(m.uid, m.ukey);
  if (!acc) {
    // No answer: the client only ever sends what the sign-in reply gave it.
    engine::Log("Master - {} authentication with a wrong account key for uid {}", s.peer->Name(), m.uid.substr(0, 32));
    return;
  }
  // One session per account: an older one is closed.
  for (auto& [oid, o] : sessions_)
    if (oid != id && o.gid == acc->gid) {
      // Drop erases from the map being walked, so the loop must end right after it. One hit is
      // enough, as there is never more than one older session.
      Drop(oid, "the account signed in again");
      break;
    }
  // Accounts named in the options are made admins in the store as well; taking one off the list
  // later does not undo that here.
  if (opt_.admins.count(acc->gid) && !acc->admin) {
    accounts_.SetAdmin(acc->gid, true);
    acc->admin = true;
  }
  Session& me = sessions_.at(id);
  me.gid = acc->gid;
  // A new key for every sign-in, so CheckGameKey refuses the one from an earlier session.
  me.gameKey = crypto::RandomHex(16);
  engine::Log("Master - account {} signed in (client version {})", acc->gid, m.version);
  me.peer->Send(wire::Encode(mm::RecvAuth{0, acc->gid, me.gameKey, acc->name}));
  SendProfile(me, *acc);
  // Moved out of the session because a replayed request may drop the client and destroy the
  // session while the loop below still runs. The gid is set by now, so the replayed requests reach
  // their handlers; sign-in messages are never kept, so OnAuth is not entered again.
  std::vector<Bytes> early = std::move(me.early);
  me.early.clear();
  // An account that signs in again while its match runs (or waits for it) is sent back there.
  for (GameServer* g : servers_)
    if (auto team = g->TeamOf(acc->gid, now)) {
      engine::Log("Master - account {} is in the match on {}; sent back", acc->gid, g->port());
      me.peer->Send(wire::Encode(mm::RecvReconnect{wire::kLoopback, g->port(), *team, 0, 0, 0}));
      break;
    }
  for (const Bytes& m2 : early) {
    if (!sessions_.count(id)) break;  // one of them got the client dropped
    OnMessage(id, m2, now);
  }
}

void Master::OnBuy(Session& s, const mm::SendBuy& m) {
  auto acc = accounts_.Get(s.gid);
  if (!acc) return;
  // The purchase is tried on a copy and the client hears of it only after Save succeeded, so a
  // refusal or a failed store leaves the account as it was. In both cases the client gets no
  // answer, only the log a line.
  Account next = *acc;
  shop::Result r = shop::Buy(next, m.c, m.iid, m.m);
  if (!r.ok) {
    engine::Log("Master - account {} purchase {} {} refused: {}", s.gid, m.c, m.iid, r.why);
    return;
  }
  if (!accounts_.Save(next)) {
    engine::Log("Master - account {} purchase {} {} not stored; nothing changed", s.gid, m.c, m.iid);
    return;
  }
  engine::Log("Master - account {} bought {} {} ({})", s.gid, m.c, m.iid, m.m == 0 ? "coins" : "crystals");
  SendMoney(s, next);
  if (r.changed == shop::What::Inventory) SendInv(s, next);
  else SendUpgrades(s, next);
}

void Master::OnName(Session& s, const mm::SendName& m) {
  auto acc = accounts_.Get(s.gid);
  if (!acc) return;
  names::Verdict v = names::Check(m.newname);
  // Rename is tried only for a name that passed the check, and any failure of it is reported as
  // Taken. The reply carries the name now in force: the old one unless the verdict is Accepted.
  if (v == names::Verdict::Accepted && !accounts_.Rename(s.gid, m.newname, names::Fold(m.newname))) v = names::Verdict::Taken;
  if (v == names::Verdict::Accepted) acc->name = m.newname;
  engine::Log("Master - account {} name change: verdict {}", s.gid, static_cast<int>(v));
  s.peer->Send(wire::Encode(mm::RecvName{acc->name, static_cast<int>(v)}));
}

void Master::OnList(Session& s) {
  mm::RecvList list{1, {}};  // replaces the client's list
  for (GameServer* g : servers_) {
    if (list.rows.size() >= mm::kMaxListRows) break;
    list.rows.push_back({g->index(), wire::kLoopback, g->port(), g->Players(), g->mapname()});
  }
  s.peer->Send(wire::Encode(list));
}

void Master::OnRank(Session& s, const mm::SendRank& m) {
  auto acc = accounts_.Get(s.gid);
  if (!acc) return;
  rating::Page p = rating::Build(accounts_.Top(rating::kTableRows), *acc, m.pageid, Accounts::kRatedGames);
  mm::RecvRank page{p.position, p.percent, 0, {}};
  for (const auto& r : p.rows) page.rows.push_back({r.pos, r.name, r.exp, r.frags, r.deaths, r.gamewin, r.gametotal, r.level});
  s.peer->Send(wire::Encode(page));
}

void Master::OnPlay(int id, Session& s, const mm::SendPlay& m, double now) {
  // Status 0 leaves the queue, 1 joins the queue qid; anything higher drops the client, and S is
  // gone with it.
  if (m.status > 1 || m.qid >= MatchMaker::kQueues) return Drop(id, "play request out of range");
  const int before = mm_.QueueOf(s.gid);
  if (m.status == 0) {
    if (mm_.Leave(s.gid)) QueueChanged(before);
  } else if (s.lobby == 0) {
    mm_.Join(s.gid, m.qid, now);
    // A player going from queue 0 to queue 2 changes both counts, so both are told. One who was in
    // no queue has a negative number here, which QueueChanged skips.
    if (before != m.qid) QueueChanged(before);
    QueueChanged(m.qid);
  }
  SendStatus(s);
}

void Master::OnChat(Session& s, const mm::SendChat& m, double now) {
  // The window runs from its first line. If that came at second 10, five lines pass and a sixth at
  // second 12 is dropped without an answer; a line at 15.1 opens a new window. Lines that turn out
  // empty after cleaning count too.
  if (now - s.chatSince > kChatWindow) {
    s.chatSince = now;
    s.chatCount = 0;
  }
  if (++s.chatCount > kChatLines) return;
  std::string msg = CleanChat(m.msg);
  if (msg.empty()) return;
  std::vector<int32_t> to;
  // The lobby goes before the queue, and a player in neither is heard by nobody. The count check
  // keeps operator[] from creating an empty lobby for an id that has expired.
  if (s.lobby && lobbies_.count(s.lobby)) to = lobbies_[s.lobby].gids;
  else if (int q = mm_.QueueOf(s.gid); q >= 0) to = mm_.Members(q);
  else return;
  Bytes line = wire::Encode(mm::RecvChat{s.gid, msg});
  for (int32_t gid : to)
    if (Session* o = ByGid(gid)) o->peer->Send(line);
}

void Master::OnRcon(Session& s, const mm::SendRcon& m) {
  const std::string& cmd = m.cmd;
  auto acc = accounts_.Get(s.gid);
  auto answer = [&](const std::string& text) { s.peer->Send(wire::Encode(mm::RecvRcon{text})); };
  // The admin flag comes from the account just read, so a change to it in the store takes effect
  // with the next command.
  if (!acc || !acc->admin) {
    engine::Log("Master - account {} rcon refused (not an admin)", s.gid);
    answer("rcon: not allowed");
    return;
  }
  std::string word = cmd.substr(0, cmd.find(' '));
  std::string arg = cmd.find(' ') == std::string::npos ? "" : cmd.substr(cmd.find(' ') + 1);
  int n = 0;
  // Digits only and at most eight of them, so stoi cannot fail and N is at most 99,999,999. Added
  // to a balance at the cap of 2,000,000,000 that makes 2,099,999,999, which still fits a 32-bit
  // int before std::min cuts it back.
  bool number = !arg.empty() && arg.size() < 9 && std::all_of(arg.begin(), arg.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (number) n = std::stoi(arg);
  std::string reply;
  if (word == "help") {
    reply = "rcon: help, status, money N (coins), crystals N, exp N";
  } else if (word == "status") {
    reply = "online " + std::to_string(Online()) + ", queues " + std::to_string(mm_.Count(0)) + "/" +
            std::to_string(mm_.Count(1)) + "/" + std::to_string(mm_.Count(2));
    for (GameServer* g : servers_)
      reply += "; " + std::to_string(g->port()) + " " + g->mapname() + " " + std::to_string(g->Players()) + "/10";
  } else if ((word == "money" || word == "crystals" || word == "exp") && number) {
    if (word == "money") acc->coins = std::min(2000000000, acc->coins + n);
    if (word == "crystals") acc->crystals = std::min(2000000000, acc->crystals + n);
    if (word == "exp") acc->exp = std::min(2000000000, acc->exp + n);
    // Until here only the local copy has changed; if it is not stored, it is simply discarded.
    if (!accounts_.Save(*acc)) {
      reply = "rcon: not stored";
    } else {
      reply = "rcon: " + word + " +" + std::to_string(n);
      SendMoney(s, *acc);
      SendStats(s, *acc);
    }
  } else {
    reply = "rcon: unknown command, try help";
  }
  engine::Log("Master - account {} rcon {}", s.gid, word);
  answer(reply);
}

// --- queues and matches ----------------------------------------------------------------------

void Master::FormMatches(double now) {
  std::vector<GameServer*> free;
  for (GameServer* g : servers_)
    if (g->Free(now)) free.push_back(g);
  // The number of free servers goes in as the limit, because match i takes free[i] below: more
  // matches than free servers would read past the end.
  auto formed = mm_.Tick(now, opt_.bots, opt_.queueWait, static_cast<int>(free.size()));
  for (size_t i = 0; i < formed.size(); ++i) {
    const auto& f = formed[i];
    GameServer* g = free[i];
    const int size = MatchMaker::kMatchSize[static_cast<size_t>(f.qid)];
    // Reserved before the players are told where to go, so the server already has the members when
    // the first of them connects.
    g->Reserve(f.members, size, now);
    Lobby lobby;
    lobby.until = now + 60.0;
    for (const auto& m : f.members) {
      auto acc = accounts_.Get(m.gid);
      // An account that cannot be read still gets its row, named "?".
      lobby.rows.push_back({m.gid, acc ? acc->name : "?", m.team, rules::DefaultWeapon(0, 0)});
      lobby.gids.push_back(m.gid);
    }
    for (int b = 0; b < f.bots; ++b) {
      // Bots carry on the alternation from the number of members: with 3 players the bots get
      // teams 1, 0, 1 and so on. Their ids are negative (-1, -2, ...) and so cannot clash with
      // accounts. These rows only fill the lobby display; the game server is not given them.
      const int team = static_cast<int>(f.members.size() + static_cast<size_t>(b)) % 2;
      lobby.rows.push_back({-(b + 1), "BOT " + std::to_string(b + 1), team, rules::DefaultWeapon(b % 4, 0)});
    }
    // Ids start at 1, as 0 in a session means no lobby.
    const int lid = nextLobby_++;
    lobbies_[lid] = lobby;
    engine::Log("Master - queue {} match on {}: {} players, {} bots", f.qid, g->port(), f.members.size(), f.bots);
    for (const auto& m : f.members)
      if (Session* s = ByGid(m.gid)) {
        s->lobby = lid;
        s->peer->Send(wire::Encode(mm::RecvPlay{wire::kLoopback, g->port(), m.team}));
        s->peer->Send(wire::Encode(mm::RecvLobbyPlayer{lobby.rows}));
      }
    // The matched players have left the queue; those still waiting get the new count.
    QueueChanged(f.qid);
  }
}

void Master::Tick(double now) {
  // A connection that has not signed in after a while is not a client on its way in.
  std::vector<int> late;
  for (const auto& [id, s] : sessions_)
    if (s.gid == 0 && now - s.since > opt_.signInSeconds) late.push_back(id);
  // The ids are gathered first because Drop erases from sessions_, which the loop above is
  // walking.
  for (int id : late) Drop(id, "no sign-in in time");
  FormMatches(now);
  for (auto it = lobbies_.begin(); it != lobbies_.end();) {
    if (now >= it->second.until) {
      // Clearing the id lets the player queue again, since OnPlay refuses a join while in a lobby.
      // A player who is in a newer lobby by now has another id and keeps it.
      for (auto& [id, s] : sessions_)
        if (s.lobby == it->first) s.lobby = 0;
      it = lobbies_.erase(it);
    } else {
      ++it;
    }
  }
  // Counts go to everyone signed in when they change, at most once a second.
  std::array<int, 4> now4{Online(), mm_.Count(0), mm_.Count(1), mm_.Count(2)};
  // A change within the second leaves sentStatus_ as it was, so a later tick still sees the
  // difference and sends it. The initial -1 values match no real count, so the first status always
  // goes out.
  if (now4 != sentStatus_ && now - lastStatus_ >= 1.0) {
    sentStatus_ = now4;
    lastStatus_ = now;
    for (auto& [id, s] : sessions_)
      if (s.gid > 0) SendStatus(s);
  }
}

void Master::Credit(const std::vector<MatchCredit>& credits) {
  // When the store fails nobody is told anything, and the sessions keep their lobby until Tick
  // expires it.
  if (!accounts_.Credit(credits)) {
    engine::Log("Master - match results could not be stored");
    return;
  }
  for (const MatchCredit& c : credits) {
    engine::Log("Master - account {} credited {} exp, {} coins", c.gid, c.exp, c.coins);
    if (Session* s = ByGid(c.gid)) {
      // Frees the player to queue again at once, without waiting for the lobby to expire. Its
      // entry stays in lobbies_ until then.
      s->lobby = 0;
      // Read again after the crediting, so the totals sent include this match.
      if (auto acc = accounts_.Get(c.gid)) {
        SendMoney(*s, *acc);
        SendStats(*s, *acc);
      }
    }
  }
}

}  // namespace devserver
