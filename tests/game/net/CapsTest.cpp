// What a hostile server can make the client build is capped in the decoding layer: a list over
// what the game holds (an attack's damage pairs, a lobby, a rating page, the server list) refuses
// its message whole, in one log line, before more rows than the cap are built, and the link goes
// on with the next message.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>

#include "engine/core/Log.h"
#include "game/net/Client.h"
#include "game/net/GameProtocol.h"
#include "game/net/MasterProtocol.h"
#include "game/world/PLC.h"
#include "tests/support/ClientDispatch.h"
#include "tests/support/MatchCore.h"
#include "tests/support/NetPeer.h"

using testpeer::Bytes;

namespace {

// A frame of message ID whose payload is HEAD and then ROWS copies of ROW.
Bytes Frame(int id, const Bytes& head, const Bytes& row, size_t rows) {
  Bytes m{245, static_cast<uint8_t>(id), 0, 0};
  m.insert(m.end(), head.begin(), head.end());
  for (size_t i = 0; i < rows; ++i) m.insert(m.end(), row.begin(), row.end());
  m[2] = static_cast<uint8_t>(m.size() & 0xFF);
  m[3] = static_cast<uint8_t>(m.size() >> 8);
  return m;
}

// The lines logged while it lives.
struct LogLines {
  std::mutex mu;
  std::vector<std::string> lines;
  int id = engine::log::AddListener([this](std::string_view l) {
    std::lock_guard<std::mutex> g(mu);
    lines.emplace_back(l);
  });
  ~LogLines() { engine::log::RemoveListener(id); }
  size_t With(std::string_view part) {
    std::lock_guard<std::mutex> g(mu);
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
};

constexpr char kLink[] = "Test";
int handled = 0;
size_t rowsHandled = 0;
template <class M>
void Take(const M& m) {
  ++handled;
  rowsHandled = m.rows.size();
}
void TakeAttack(const gamemsg::RecvAttack& m) {
  ++handled;
  rowsHandled = m.hits.size();
}

// One list: its message built with N rows, and its handler.
struct Capped {
  const char* name;
  size_t cap;
  std::function<Bytes(size_t)> message;
  void (*handle)(std::span<const uint8_t>);
  const char* line;
  size_t (*decoded)(const Bytes&, MsgReader&);  // the rows the decoder built
};

template <class M>
size_t RowsOf(const Bytes& b, MsgReader& r) {
  return DecodeMessage<M>(b, r).rows.size();
}
size_t HitsOf(const Bytes& b, MsgReader& r) { return DecodeMessage<gamemsg::RecvAttack>(b, r).hits.size(); }

Bytes LobbyBytes() { return {1, 0, 0, 0, 'a', 0, 1, 0}; }
Bytes RankBytes() {
  Bytes r(4, 0);
  r.insert(r.end(), {'n', 0});
  r.resize(r.size() + 20, 0);  // exp, frags, deaths, wins, games
  r.push_back(3);
  return r;
}
Bytes ListBytes() { return {0, 127, 0, 0, 1, 0x61, 0xA9, 0, 'm', 'a', 'p', '2', 0}; }

}  // namespace

TEST(DecodingCaps, AListOverItsCapRefusesItsMessageWholeAndOneAtTheCapIsHandled) {
  using namespace mastermsg;
  const Capped lists[] = {
      {"attack pairs", gamemsg::kMaxAttackPairs, [](size_t n) { return Frame(3, {4}, {1, 0}, n); },
       &HandleMessage<kLink, gamemsg::RecvAttack, &TakeAttack>, "Test - recv_attack refused: more than 12 hits", &HitsOf},
      {"lobby members", kMaxLobbyRows,
       [](size_t n) {
         Bytes head{static_cast<uint8_t>(n)};
         return Frame(static_cast<int>(In::lobbyplayer), head, LobbyBytes(), n);
       },
       &HandleMessage<kLink, RecvLobbyPlayer, &Take<RecvLobbyPlayer>>, "Test - recv_lobbyplayer refused: more than 10 rows",
       &RowsOf<RecvLobbyPlayer>},
      {"rating rows", kMaxRankRows, [](size_t n) { return Frame(static_cast<int>(In::rank), {0, 0, 50, 0}, RankBytes(), n); },
       &HandleMessage<kLink, RecvRank, &Take<RecvRank>>, "Test - recv_rank refused: more than 25 rows", &RowsOf<RecvRank>},
      {"server rows", kMaxListRows, [](size_t n) { return Frame(static_cast<int>(In::list), {1}, ListBytes(), n); },
       &HandleMessage<kLink, RecvList, &Take<RecvList>>, "Test - recv_list refused: more than 256 rows", &RowsOf<RecvList>},
  };
  for (const Capped& c : lists) {
    SCOPED_TRACE(c.name);
    LogLines log;
    handled = 0;
    c.handle(c.message(c.cap));
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(rowsHandled, c.cap) << "at the cap every row is taken";
    c.handle(c.message(c.cap + 1));
    EXPECT_EQ(handled, 1) << "one row over the cap: not handled";
    EXPECT_EQ(log.With(c.line), 1u);
    // Nothing over the cap is built on the way: the decoder stops at the first row too many and
    // leaves the list empty.
    MsgReader r;
    EXPECT_EQ(c.decoded(c.message(c.cap + 1), r), 0u);
    EXPECT_STREQ(r.over, c.cap == gamemsg::kMaxAttackPairs ? "hits" : "rows");
    EXPECT_TRUE(NET::READ_ERROR());
  }
  // A partial row after the cap is the one a short message drops, not one too many.
  handled = 0;
  Bytes trailing = Frame(3, {4}, {1, 0}, gamemsg::kMaxAttackPairs);
  trailing.push_back(1);
  trailing[2] = static_cast<uint8_t>(trailing.size());
  HandleMessage<kLink, gamemsg::RecvAttack, &TakeAttack>(trailing);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(rowsHandled, gamemsg::kMaxAttackPairs);
}

// The attack a hostile server was seen to send: 60 KB of 30,000 damage pairs, through the game
// link's own dispatch. It is refused in one line and the next message is handled as ever.
struct HostileServer : testsupport::MatchCore {};

TEST_F(HostileServer, AnAttackOfThirtyThousandPairsIsRefusedAndTheLinkGoesOn) {
  PLC::Create(3, "far", 1);
  LogLines log;
  testpeer::ToClient(Frame(3, {4}, {3, 0}, 30000));
  EXPECT_EQ(log.With("Client - recv_attack refused: more than 12 hits"), 1u);
  testpeer::Dispatch(gamemsg::RecvHealth{3, 55, 7});
  ASSERT_NE(PLC::GetPlayer(3), nullptr);
  EXPECT_EQ(PLC::GetPlayer(3)->health, 55) << "the link goes on";
}
