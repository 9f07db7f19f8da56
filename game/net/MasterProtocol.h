// The master-server protocol: every message id with its name, and one layout per message.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/net/MessageIO.h"

namespace mastermsg {

/// Ids of the messages from the master server (handled by MasterClient::ProcessData).
enum class In : uint8_t {
  // Each value doubles as the index into MasterClient's 256-entry handler table. Numbers without a
  // route, such as 9 and 10, leave a null slot, and ProcessData then ignores the message, logging
  // it only while tracing is on.
  auth = 0, status = 1, play = 2, mmstatus = 3, lobbyplayer = 4, reconnect = 5, chat = 6, money = 7,
  stats = 8, inv = 11, name = 12, list = 13, rank = 14, upgrades = 15, rcon = 111, auth_google = 200,
};

/// Ids of the messages to the master server.
enum class Out : uint8_t {
  // Numbered separately from In, so one value can mean different messages by direction: 7 is
  // reload here but money in In.
  auth = 0, play = 2, lobbyplayer = 4, chat = 6, reload = 7, stats = 8, buy = 9, inv = 11, name = 12,
  list = 13, rank = 14, ping = 101, rcon = 111, authgoogle2 = 202,
};

// The half of a lookup key that tells equal numbers apart, since ids repeat between the two
// directions.
enum class Dir : uint8_t { In, Out };

// Holds the id as a raw byte so that entries of both enums fit in one table; the name views a
// string literal and owns nothing.
struct MsgName {
  Dir dir;
  uint8_t id;
  std::string_view name;
};

/// Every message of the link with its name, in both directions (dispatcher, trace and tests).
inline constexpr MsgName kMessages[] = {
    {Dir::In, 0, "recv_auth"},          {Dir::In, 1, "recv_status"},
    {Dir::In, 2, "recv_play"},          {Dir::In, 3, "recv_mmstatus"},
    {Dir::In, 4, "recv_lobbyplayer"},   {Dir::In, 5, "recv_reconnect"},
    {Dir::In, 6, "recv_chat"},          {Dir::In, 7, "recv_money"},
    {Dir::In, 8, "recv_stats"},         {Dir::In, 11, "recv_inv"},
    {Dir::In, 12, "recv_name"},         {Dir::In, 13, "recv_list"},
    {Dir::In, 14, "recv_rank"},         {Dir::In, 15, "recv_upgrades"},
    {Dir::In, 111, "recv_rcon"},        {Dir::In, 200, "recv_auth_google"},
    {Dir::Out, 0, "send_auth"},         {Dir::Out, 2, "send_play"},
    {Dir::Out, 4, "send_lobbyplayer"},  {Dir::Out, 6, "send_chat"},
    {Dir::Out, 7, "send_reload"},       {Dir::Out, 8, "send_stats"},
    {Dir::Out, 9, "send_buy"},          {Dir::Out, 11, "send_inv"},
    {Dir::Out, 12, "send_name"},        {Dir::Out, 13, "send_list"},
    {Dir::Out, 14, "send_rank"},        {Dir::Out, 101, "send_ping"},
    {Dir::Out, 111, "send_rcon"},       {Dir::Out, 202, "send_authgoogle2"},
};

// Linear search by direction and number; an id absent from kMessages gives an empty view, not an
// error. The table is kept apart from the enums, so a new message needs an entry there too, or its
// trace and refusal lines lose their name.
constexpr std::string_view NameOf(Dir dir, uint8_t id) {
  for (const MsgName& m : kMessages)
    if (m.dir == dir && m.id == id) return m.name;
  return {};
}
// The enum type picks the direction, so callers pass just M::kId: NameOf(In::money) gives
// "recv_money" and NameOf(Out::reload) gives "send_reload", although both ids are 7.
constexpr std::string_view NameOf(In id) { return NameOf(Dir::In, static_cast<uint8_t>(id)); }
constexpr std::string_view NameOf(Out id) { return NameOf(Dir::Out, static_cast<uint8_t>(id)); }

// What the screens hold of a list, and so the most rows a message may carry: a message with more
// is refused whole.
/// Rows of the server list (one message, and the list it builds up).
inline constexpr size_t kMaxListRows = 256;
/// Members of a lobby: the ten seats of a match.
inline constexpr size_t kMaxLobbyRows = 10;
/// Rows of one page of the rating table.
inline constexpr size_t kMaxRankRows = 25;

// ---------------------------------------------------------------- from the server

struct RecvAuth {
  // HandleMessage uses this id only to name the message in the log. Dispatch goes by the id in
  // kRoutes, which has to pair the same id with this struct.
  static constexpr In kId = In::auth;
  // Numeric fields are int32_t whatever their width on the wire, because the reader's Byte, Short
  // and Long bind to int32_t&.
  int32_t unused = 0, gid = 0;
  std::string key, name;
  // M is deduced as const for the writer and the tracer and as mutable for the reader, which is
  // how one field list serves all three.
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    // Has to stay in the list although nothing needs the value: without it gid would be read one
    // byte too early and every later field would shift.
    io.Byte("unused", m.unused);
    io.Long("gid", m.gid);
    // Only the tracer acts on Secret: it prints <masked>, or "" for an empty key. The reader and
    // writer ignore the flag, so it does not change the wire format.
    io.String("key", m.key, Secret::Yes);
    io.String("name", m.name);
  }
};

struct RecvStatus {
  static constexpr In kId = In::status;
  int32_t online = 0, queue0 = 0, queue1 = 0, queue2 = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Long("online", m.online);
    io.Short("queue0", m.queue0);
    io.Short("queue1", m.queue1);
    io.Short("queue2", m.queue2);
  }
};

struct RecvPlay {
  static constexpr In kId = In::play;
  std::string ip;  // not used: the game server is reached at the master-server host
  int32_t port = 0, team = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.IPv4("ip", m.ip);
    // The port travels high byte first, unlike the other shorts, so PortBE swaps the two bytes.
    // Port 7777 is 0x1E61: a raw short of 0x611E becomes (0x1E << 8) | 0x61. The masks also keep
    // the result within 0..65535 if the raw short is negative.
    io.PortBE("port", m.port);
    io.Byte("team", m.team);
  }
};

struct RecvMmStatus {
  static constexpr In kId = In::mmstatus;
  int32_t qid = 0, count = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("qid", m.qid);
    io.Byte("count", m.count);
  }
};

// The reader builds each row from T{} before filling it, so a row type must be
// default-constructible.
struct LobbyRow {
  int32_t gid = 0;
  std::string name;
  int32_t team = 0, weaponid = 0;
  bool operator==(const LobbyRow&) const = default;
};

struct RecvLobbyPlayer {
  static constexpr In kId = In::lobbyplayer;
  std::vector<LobbyRow> rows;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    // A count byte of 11 or more refuses the list before any row is read, and HandleMessage then
    // skips the handler. A count that promises too much is tolerated: with a count of 3 and a
    // message that ends inside the third row, two rows are kept.
    io.CountedRows(
        "rows", m.rows,
        [](auto& r, auto& rio) {
          // The generic lambda runs once per row with rio being the same reader, writer or tracer
          // as io, so the order here is the wire order within a row.
          rio.Long("gid", r.gid);
          rio.String("name", r.name);
          rio.Byte("team", r.team);
          rio.Byte("weaponid", r.weaponid);
        },
        kMaxLobbyRows);
  }
};

struct RecvReconnect {
  static constexpr In kId = In::reconnect;
  std::string ip;
  int32_t port = 0, team = 0, b0 = 0, b1 = 0, b2 = 0;  // only team is used
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.IPv4("ip", m.ip);
    io.PortBE("port", m.port);
    io.Byte("team", m.team);
    io.Byte("b0", m.b0);
    io.Byte("b1", m.b1);
    io.Byte("b2", m.b2);
  }
};

struct RecvChat {
  static constexpr In kId = In::chat;
  int32_t gid = 0;
  std::string msg;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Long("gid", m.gid);
    io.String("msg", m.msg);
  }
};

struct RecvMoney {
  static constexpr In kId = In::money;
  int32_t crystal = 0, coin = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Long("crystal", m.crystal);
    io.Long("coin", m.coin);
  }
};

struct RecvStats {
  static constexpr In kId = In::stats;
  // Eight longs, so a full payload is 32 bytes. A shorter message still decodes, with the fields
  // it lacks read as 0.
  int32_t exp = 0, frags = 0, deaths = 0, gamewin = 0, gametotal = 0, level = 0, nextexp = 0, baseexp = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Long("exp", m.exp);
    io.Long("frags", m.frags);
    io.Long("deaths", m.deaths);
    io.Long("gamewin", m.gamewin);
    io.Long("gametotal", m.gametotal);
    io.Long("level", m.level);
    io.Long("nextexp", m.nextexp);
    io.Long("baseexp", m.baseexp);
  }
};

struct RecvInv {
  static constexpr In kId = In::inv;
  // The array lengths are part of the wire format: Bytes sends one byte per element and no count,
  // so key starts after 32 + 64 = 96 bytes. Resizing either array moves it.
  std::array<int32_t, 32> weapons{};
  std::array<int32_t, 64> skins{};
  std::string key;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Bytes("weapons", m.weapons);
    io.Bytes("skins", m.skins);
    io.String("key", m.key, Secret::Yes);
  }
};

struct RecvName {
  static constexpr In kId = In::name;
  std::string name;
  int32_t error = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.String("name", m.name);
    io.Byte("error", m.error);
  }
};

struct ListRow {
  int32_t index = 0;
  std::string ip;
  int32_t port = 0, players = 0;
  std::string mapname;
  bool operator==(const ListRow&) const = default;
};

/// The server list: rows to the end of the message, at most 256 (more refuse the message); a
/// trailing partial row is dropped.
struct RecvList {
  static constexpr In kId = In::list;
  int32_t clear = 0;
  std::vector<ListRow> rows;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("clear", m.clear);
    // Rows has no count and reads until the message ends, so it must stay the last field; anything
    // listed after it would be consumed as rows. The cap is checked after a row has been read
    // whole: a 257th complete row refuses the list, while a partial one after 256 is just dropped.
    io.Rows(
        "rows", m.rows,
        [](auto& r, auto& rio) {
          rio.Byte("index", r.index);
          rio.IPv4("ip", r.ip);
          rio.PortBE("port", r.port);
          rio.Byte("players", r.players);
          // This string makes the row length vary, so the number of rows cannot be worked out from
          // the bytes that remain.
          rio.String("mapname", r.mapname);
        },
        kMaxListRows);
  }
};

struct RankRow {
  int32_t pos = 0;
  std::string name;
  int32_t exp = 0, f = 0, d = 0, a = 0, h = 0, level = 0;
  bool operator==(const RankRow&) const = default;
};

/// One page of the rating table: the player's position and progress, then rows to the end of
/// the message (a page at most).
struct RecvRank {
  static constexpr In kId = In::rank;
  // These four bytes (a short and two single bytes) precede the rows, so unused must still be read
  // for the first row to start in the right place.
  int32_t position = 0, percent = 0, unused = 0;
  std::vector<RankRow> rows;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Short("position", m.position);
    io.Byte("percent", m.percent);
    io.Byte("unused", m.unused);
    // Also open-ended and therefore last. 25 rows pass; a 26th whole row empties the list and
    // keeps the entire message, position and percent included, from its handler.
    io.Rows(
        "rows", m.rows,
        [](auto& r, auto& rio) {
          rio.Long("pos", r.pos);
          rio.String("name", r.name);
          rio.Long("exp", r.exp);
          rio.Long("f", r.f);
          rio.Long("d", r.d);
          rio.Long("a", r.a);
          rio.Long("h", r.h);
          rio.Byte("level", r.level);
        },
        kMaxRankRows);
  }
};

struct RecvUpgrades {
  static constexpr In kId = In::upgrades;
  std::array<int32_t, 32> perks{};     // class k = 0..3, perk l = 0..7
  std::array<int32_t, 96> upgrades{};  // per weapon 0..31: ammo, clip, dmg
  std::string key;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    // Fixed lengths again: 32 bytes of perks, then 96 of upgrades, which puts key at payload byte
    // 128.
    io.Bytes("perks", m.perks);
    io.Bytes("upgrades", m.upgrades);
    io.String("key", m.key, Secret::Yes);
  }
};

struct RecvRcon {
  static constexpr In kId = In::rcon;
  std::string text;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.String("text", m.text);
  }
};

struct RecvAuthGoogle {
  static constexpr In kId = In::auth_google;
  std::string uid, ukey;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    // Shown in clear in the trace, unlike ukey, so the two must not trade places.
    io.String("uid", m.uid);
    io.String("ukey", m.ukey, Secret::Yes);
  }
};

// ---------------------------------------------------------------- to the server

struct SendAuth {
  static constexpr Out kId = Out::auth;
  // send_auth fills this struct by position, so member order matters as well as Layout order. Both
  // are strings: swapping them here alone would still compile, but would send the key as uid and
  // print it unmasked in the trace.
  std::string uid, ukey;
  int32_t version = 0, zero = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.String("uid", m.uid);
    io.String("ukey", m.ukey, Secret::Yes);
    io.Long("version", m.version);
    io.Byte("zero", m.zero);
  }
};

struct SendPlay {
  static constexpr Out kId = Out::play;
  // Filled by position from send_play; both are ints, so the compiler would not notice a swapped
  // order.
  int32_t status = 0, qid = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("status", m.status);
    io.Byte("qid", m.qid);
  }
};

struct SendLobbyPlayer {
  static constexpr Out kId = Out::lobbyplayer;
  int32_t classid = 0, moduleid = 0, modifid = 0, weaponid = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("classid", m.classid);
    io.Byte("moduleid", m.moduleid);
    io.Byte("modifid", m.modifid);
    io.Byte("weaponid", m.weaponid);
  }
};

struct SendChat {
  static constexpr Out kId = Out::chat;
  std::string msg;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.String("msg", m.msg);
  }
};

struct SendReload {
  // No fields: the message is just its frame, and TraceText prints the name without a trailing
  // space.
  static constexpr Out kId = Out::reload;
  template <class M, class IO>
  static void Layout(M&, IO&) {}
};

struct SendStats {
  static constexpr Out kId = Out::stats;
  template <class M, class IO>
  static void Layout(M&, IO&) {}
};

struct SendBuy {
  static constexpr Out kId = Out::buy;
  int32_t c = 0, iid = 0, m = 0;
  // The message parameter is called msg here because the struct has a field named m.
  template <class M, class IO>
  static void Layout(M& msg, IO& io) {
    io.Byte("c", msg.c);
    // The one full-width field of the three; c and m each travel as a single byte.
    io.Long("iid", msg.iid);
    io.Byte("m", msg.m);
  }
};

struct SendInv {
  static constexpr Out kId = Out::inv;
  template <class M, class IO>
  static void Layout(M&, IO&) {}
};

struct SendName {
  static constexpr Out kId = Out::name;
  std::string newname;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.String("newname", m.newname);
  }
};

struct SendList {
  static constexpr Out kId = Out::list;
  // send_list passes 0, and the byte is still written, so this request has a one-byte payload,
  // unlike the empty send_inv.
  int32_t zero = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("zero", m.zero);
  }
};

struct SendRank {
  static constexpr Out kId = Out::rank;
  int32_t pageid = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    // A single byte on the wire, so it can tell at most 256 pages apart.
    io.Byte("pageid", m.pageid);
  }
};

struct SendPing {
  // Carries nothing, yet it has an effect on this side: after a sign-in, a ping that fails to send
  // marks the connection lost, which starts the reconnection.
  static constexpr Out kId = Out::ping;
  template <class M, class IO>
  static void Layout(M&, IO&) {}
};

struct SendRcon {
  static constexpr Out kId = Out::rcon;
  std::string cmd;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.String("cmd", m.cmd);
  }
};

/// The platform sign-in token in two parts: its first 1000 characters and the rest.
struct SendAuthGoogle2 {
  // StartOpen queues this before send_auth, so it is the first message on a new connection.
  static constexpr Out kId = Out::authgoogle2;
  std::string p0, p1;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    // Both parts are always written, so an empty one still travels as an empty string and the
    // layout stays the same. Each needs its own Secret mark, since either holds a piece of the
    // token.
    io.String("p0", m.p0, Secret::Yes);
    io.String("p1", m.p1, Secret::Yes);
  }
};

}  // namespace mastermsg
