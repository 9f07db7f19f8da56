// The game server's match rules: introductions, damage, rounds, capture, validation, bots.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <filesystem>

#include "game/net/NET.h"
#include "tools/devserver/Match.h"
#include "game/economy/EconomyData.h"
#include "tools/devserver/Rules.h"
#include "tools/devserver/Wire.h"

using namespace devserver;

namespace {

// Records what the match sends and whom it drops.
struct FakeHost : Match::Host {
  std::vector<std::pair<int, Bytes>> sent;
  std::vector<std::pair<int, std::string>> dropped;
  std::vector<MatchCredit> credits;
  bool ended = false;
  void Send(int slot, const Bytes& m) override { sent.push_back({slot, m}); }
  void Drop(int slot, std::string_view why) override { dropped.push_back({slot, std::string(why)}); }
  void Ended(const std::vector<MatchCredit>& c) override {
    credits = c;
    ended = true;
  }
  std::vector<Bytes> To(int slot, int id) const {
    std::vector<Bytes> out;
    for (const auto& [s, m] : sent)
      if (s == slot && m[1] == id) out.push_back(m);
    return out;
  }
};

Bytes Finish() {
  NET::END_WRITE();
  auto m = NET::Message();
  return Bytes(m.begin(), m.end());
}

Bytes Pos(const glm::vec3& p) {
  NET::BEGIN_WRITE(245, 1);
  NET::WRITE_FLOAT(p.x);
  NET::WRITE_FLOAT(p.y);
  NET::WRITE_FLOAT(p.z);
  NET::WRITE_FLOAT(0);
  NET::WRITE_FLOAT(0);
  NET::WRITE_BYTE(4);
  return Finish();
}

// A position report facing YAW degrees (0: +z, 90: +x).
Bytes PosFacing(const glm::vec3& p, float yaw) {
  NET::BEGIN_WRITE(245, 1);
  NET::WRITE_FLOAT(p.x);
  NET::WRITE_FLOAT(p.y);
  NET::WRITE_FLOAT(p.z);
  NET::WRITE_FLOAT(0);
  NET::WRITE_FLOAT(yaw);
  NET::WRITE_BYTE(0);
  return Finish();
}

Bytes Attack(const glm::vec3& from, std::vector<std::tuple<int, int, glm::vec3>> hits) {
  NET::BEGIN_WRITE(245, 3);
  if (!hits.empty()) {
    NET::WRITE_FLOAT(from.x);
    NET::WRITE_FLOAT(from.y);
    NET::WRITE_FLOAT(from.z);
    NET::WRITE_LONG(0);
    for (auto& [vid, head, p] : hits) {
      NET::WRITE_BYTE(vid);
      NET::WRITE_BYTE(head);
      NET::WRITE_FLOAT(p.x);
      NET::WRITE_FLOAT(p.y);
      NET::WRITE_FLOAT(p.z);
    }
  }
  return Finish();
}

Bytes Byte(int id, int v) {
  NET::BEGIN_WRITE(245, id);
  NET::WRITE_BYTE(v);
  return Finish();
}

Profile Human(int32_t gid) {
  Profile p;
  p.gid = gid;
  p.name = "P" + std::to_string(gid);
  for (int c = 0; c < 4; ++c)
    for (int s = 0; s < 4; ++s) p.loadouts[static_cast<size_t>(c)].weapons[static_cast<size_t>(s)] = rules::DefaultWeapon(c, s);
  return p;
}

// Two humans of the two teams in the fallback yard, no bots, both spawned and the round live.
struct Duel : ::testing::Test {
  FakeHost host;
  MatchConfig cfg;
  std::unique_ptr<Match> m;
  int a = -1, b = -1;
  double now = 100.0;

  void SetUp() override {
    cfg.bots = false;
    cfg.prepSeconds = 1;
    cfg.roundSeconds = 600;
    m = std::make_unique<Match>(cfg, MapInfo::Fallback("map2"), host);
    a = m->Join(Human(1), 0, now);
    b = m->Join(Human(2), 1, now);
    m->Receive(a, Byte(26, 0), now);  // assault
    m->Receive(b, Byte(26, 0), now);
    Run(1.5);
    ASSERT_EQ(m->phase(), Match::Phase::Live);
  }
  void Run(double seconds) {
    for (double t = 0; t < seconds; t += 0.05) m->Tick(now += 0.05);
  }
  // Walks SLOT to P in steps a runner could make, round the crates and walls.
  void Walk(int slot, glm::vec3 p) {
    glm::vec3 at = m->Seat(slot)->pos;
    std::vector<glm::vec3> way = NavGrid(m->map()).Path(at, p);
    way.push_back(p);
    for (const glm::vec3& to : way)
      while (glm::distance(at, to) > 0.01f) {
        glm::vec3 d = to - at;
        at += glm::length(d) > 1.0f ? glm::normalize(d) : d;
        now += 0.2;
        m->Receive(slot, Pos(at), now);
      }
  }
};

}  // namespace

TEST(DevserverMatch, JoinerIsToldItsSlotFirstAndIntroducedToEveryone) {
  FakeHost host;
  MatchConfig cfg;
  cfg.capacity = 6;
  Match m(cfg, MapInfo::Fallback("map6"), host);
  int s = m.Join(Human(7), -1, 0.0);
  ASSERT_GE(s, 0);
  ASSERT_FALSE(host.sent.empty());
  const Bytes& first = host.sent.front().second;
  EXPECT_EQ(first[1], 0);  // recv_auth
  EXPECT_EQ(first[4], s);
  EXPECT_EQ(first[5], 1);  // map6 is a knife map
  EXPECT_EQ(m.Humans() + m.Bots(), 6);
  // The newcomer heard of every bot: info and update for each.
  EXPECT_EQ(host.To(s, 2).size(), 6u);
  EXPECT_GE(host.To(s, 27).size(), 6u);
  EXPECT_EQ(m.phase(), Match::Phase::Prep);
  // A second human takes a bot's place; the match stays at its size.
  int t = m.Join(Human(8), -1, 0.0);
  EXPECT_GE(t, 0);
  EXPECT_EQ(m.Humans() + m.Bots(), 6);
  EXPECT_EQ(m.Seat(s)->team == m.Seat(t)->team, false);
}

TEST_F(Duel, HitsTurnIntoDamageWithHeadHitsAndArmour) {
  Walk(a, {-18, 0, -6});
  Walk(b, {-18, 0, 4});
  const glm::vec3 from = m->Seat(a)->pos;
  const glm::vec3 victim = m->Seat(b)->pos;
  const int dmg = rules::Damage(0, 0);
  const int hp = m->Seat(b)->health;
  now += 1;
  m->Receive(a, Attack(from, {{b, 0, victim + glm::vec3(0, 1, 0)}}), now);
  EXPECT_EQ(m->Seat(b)->health, hp - dmg);
  now += 1;
  m->Receive(a, Attack(from, {{b, 1, victim + glm::vec3(0, 1.7f, 0)}}), now);
  EXPECT_EQ(m->Seat(b)->health, hp - dmg - 2 * dmg);
  // A head flag on a hit at the belly counts as a body hit.
  now += 1;
  m->Receive(a, Attack(from, {{b, 1, victim + glm::vec3(0, 0.8f, 0)}}), now);
  EXPECT_EQ(m->Seat(b)->health, hp - 4 * dmg);
  // The victim saw its health; the attacker its damage number.
  EXPECT_FALSE(host.To(b, 5).empty());
  EXPECT_EQ(host.To(a, 8).size(), 3u);
  EXPECT_TRUE(host.dropped.empty());
}

TEST_F(Duel, ImplausibleHitsDoNoDamage) {
  Walk(a, {-18, 0, -6});
  Walk(b, {-18, 0, 4});
  const glm::vec3 from = m->Seat(a)->pos, victim = m->Seat(b)->pos;
  const int hp = m->Seat(b)->health;
  now += 1;
  m->Receive(a, Attack(from, {{b, 0, victim + glm::vec3(5, 1, 0)}}), now);  // beside the victim
  now += 1;
  m->Receive(a, Attack(from, {{a, 0, from + glm::vec3(0, 1, 0)}}), now);    // itself
  now += 1;
  m->Receive(a, Attack(from, {{b, 0, victim + glm::vec3(0, 1, 0)}}), now);
  EXPECT_EQ(m->Seat(b)->health, hp - rules::Damage(0, 0));
  // Behind the wall of the yard's west side no shot passes.
  Walk(b, {-10, 0, 0});
  Walk(a, {-18, 0, 0});
  now += 1;
  m->Receive(a, Attack(m->Seat(a)->pos, {{b, 0, m->Seat(b)->pos + glm::vec3(0, 1, 0)}}), now);
  EXPECT_EQ(m->Seat(b)->health, hp - rules::Damage(0, 0));
  // Far more shots than the AK fires in two seconds: the surplus does nothing.
  Walk(b, {-18, 0, 6});
  now += 3;
  const size_t hitsBefore = host.To(a, 8).size();
  const glm::vec3 at = m->Seat(a)->pos, there = m->Seat(b)->pos + glm::vec3(0, 1, 0);
  for (int i = 0; i < 60; ++i) m->Receive(a, Attack(at, {{b, 0, there}}), now + i * 0.001);
  const size_t landed = host.To(a, 8).size() - hitsBefore;
  EXPECT_GE(landed, 5u);
  EXPECT_LE(landed, static_cast<size_t>(2.0 / rules::FireInterval(0) * 1.25 + 3.0));
}

TEST_F(Duel, KillCountsAndRespawns) {
  Walk(a, {-18, 0, -6});
  Walk(b, {-18, 0, 4});
  for (int i = 0; i < 200 && m->Seat(b)->alive; ++i) {
    now += 0.5;
    m->Receive(a, Attack(m->Seat(a)->pos, {{b, 1, m->Seat(b)->pos + glm::vec3(0, 1.7f, 0)}}), now);
  }
  ASSERT_FALSE(m->Seat(b)->alive);
  EXPECT_EQ(m->Seat(a)->frags, 1);
  EXPECT_EQ(m->Seat(b)->deaths, 1);
  EXPECT_FALSE(host.To(a, 6).empty());  // recv_kill
  Run(cfg.respawnSeconds + 0.2);
  EXPECT_TRUE(m->Seat(b)->alive);
  EXPECT_EQ(m->Seat(b)->health, m->Seat(b)->cls == 0 ? rules::ClassHealth(0) : m->Seat(b)->health);
}

Bytes Command(const std::string& cmd) {
  NET::BEGIN_WRITE(245, 111);
  NET::WRITE_STRING(cmd);
  return Finish();
}

// "kill" ends the sender's own life (counted as a death, no frag) and it respawns after the
// configured time; any other command changes nothing.
TEST_F(Duel, TheKillCommandEndsTheSendersLifeAndItRespawnsOnTime) {
  m->Receive(a, Command("noclip"), now);
  EXPECT_TRUE(m->Seat(a)->alive);
  m->Receive(a, Command("kill"), now);
  ASSERT_FALSE(m->Seat(a)->alive);
  EXPECT_EQ(m->Seat(a)->deaths, 1);
  EXPECT_EQ(m->Seat(a)->frags, 0);
  EXPECT_TRUE(m->Seat(b)->alive);
  auto kills = host.To(b, 6);
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_EQ(kills[0][4], a) << "the killer is the player itself";
  EXPECT_EQ(kills[0][5], a);
  const size_t spawns = host.To(b, 7).size();
  Run(cfg.respawnSeconds - 0.3);
  EXPECT_FALSE(m->Seat(a)->alive);
  Run(0.5);
  EXPECT_TRUE(m->Seat(a)->alive);
  EXPECT_EQ(host.To(b, 7).size(), spawns + 1);
  EXPECT_TRUE(host.dropped.empty());
}

TEST_F(Duel, CaptureWinsRoundsAndTwoRoundsTheMatch) {
  for (int round = 0; round < 2; ++round) {
    Walk(a, m->map().capture.Center() - glm::vec3(0, m->map().capture.Center().y, 0));
    Run(100.0 / cfg.captureRate + 1.0);
    EXPECT_EQ(m->RoundWins()[0], round + 1);
    if (round == 0) {
      Run(cfg.breakSeconds + cfg.prepSeconds + 0.5);
      ASSERT_EQ(m->phase(), Match::Phase::Live);
    }
  }
  EXPECT_EQ(m->phase(), Match::Phase::Ended);
  ASSERT_TRUE(host.ended);
  ASSERT_EQ(host.credits.size(), 2u);
  for (const auto& c : host.credits) EXPECT_EQ(c.won, c.gid == 1);
  EXPECT_EQ(host.To(a, 25).size(), 1u);  // recv_gameend
}

TEST_F(Duel, MalformedMessagesDropTheClient) {
  const std::vector<Bytes> bad = {
      {245, 1, 5, 0, 0},                 // a position of one byte
      {245, 99, 4, 0},                   // an unknown message
      {245, 3, 7, 0, 1, 2, 3},           // an attack of three bytes
      Byte(26, 9),                       // class 9
      Byte(22, 4),                       // weapon slot 4
      {244, 9, 5, 0, 1},                 // wrong protocol byte
      {245, 9, 9, 0, 1},                 // a length field that is not the length
  };
  for (const Bytes& msg : bad) {
    host.dropped.clear();
    m->Receive(a, msg, now += 0.1);
    EXPECT_EQ(host.dropped.size(), 1u) << "message " << int(msg[1]);
  }
  // Position not a number.
  host.dropped.clear();
  m->Receive(a, Pos({std::nanf(""), 0, 0}), now += 0.1);
  EXPECT_EQ(host.dropped.size(), 1u);
}

TEST(DevserverMatch, OneHumanAndBotsPlayAWholeMatch) {
  FakeHost host;
  MatchConfig cfg;
  cfg.prepSeconds = 2;
  cfg.roundSeconds = 90;
  cfg.seed = 7;
  Match m(cfg, MapInfo::Fallback("map2"), host);
  double now = 0;
  int me = m.Join(Human(5), 0, now);
  m.Receive(me, Byte(26, 1), now);
  EXPECT_EQ(m.Bots(), 9);
  int kills = 0;
  for (int i = 0; i < 20 * 60 * 12 && !host.ended; ++i) m.Tick(now += 0.05);
  ASSERT_TRUE(host.ended) << "no result after 12 minutes";
  for (const auto& [s, msg] : host.sent)
    if (msg[1] == 6) ++kills;
  const auto wins = m.RoundWins();
  EXPECT_TRUE(wins[0] == 2 || wins[1] == 2 || m.phase() == Match::Phase::Ended);
  EXPECT_GE(wins[0] + wins[1], 2);
  EXPECT_GT(kills, 0) << "the bots never fought";
  EXPECT_TRUE(host.dropped.empty());
}

// Bots on the maps the content build describes: they walk the floors (ramps and platforms up to
// raised capture zones included), fight and capture, and every match comes to a result.
TEST(DevserverMatch, BotsPlayAWholeMatchOnEveryDescribedMap) {
  const std::string dir = (std::filesystem::path(VOLTRANE_BIN_DIR).parent_path() / "content" / "maps").string();
  for (const char* name : {"map2", "map3", "map4", "map5", "map6", "map7", "map8"}) {
    SCOPED_TRACE(name);
    std::string err;
    auto map = MapInfo::Load(dir, name, &err);
    ASSERT_TRUE(map) << err;
    const Box capture = map->capture;
    FakeHost host;
    MatchConfig cfg;
    cfg.prepSeconds = 2;
    cfg.roundSeconds = 120;
    cfg.seed = 11;
    Match m(cfg, *map, host);
    double now = 0;
    const int me = m.Join(Human(5), 0, now);
    m.Receive(me, Byte(26, 1), now);
    bool captured = false, inZone = false;
    for (int i = 0; i < 20 * 60 * 12 && !host.ended; ++i) {
      m.Tick(now += 0.05);
      if (m.CaptureProgress()[0] >= 100.0f || m.CaptureProgress()[1] >= 100.0f) captured = true;
      for (int s = 0; s < kSlots; ++s) {
        auto seat = m.Seat(s);
        if (seat && seat->bot && seat->alive && capture.Contains(seat->pos + glm::vec3(0, 0.1f, 0))) inZone = true;
      }
    }
    ASSERT_TRUE(host.ended) << "no result after 12 minutes";
    int kills = 0;
    for (const auto& [s, msg] : host.sent)
      if (s == me && msg[1] == 6) ++kills;
    EXPECT_TRUE(inZone) << "no bot ever stood in the capture zone";
    EXPECT_TRUE(captured) << "no round was won by capture";
    EXPECT_GT(kills, 0) << "the bots never fought";
    EXPECT_TRUE(host.dropped.empty());
  }
}

TEST_F(Duel, SkillChargeEmptiesOnUseAndClimbsBackToFull) {
  auto charges = [&] {
    std::vector<int> v;
    for (const Bytes& msg : host.To(a, 20)) v.push_back(msg[4]);
    return v;
  };
  ASSERT_FALSE(charges().empty());
  EXPECT_EQ(charges().back(), 100) << "a fresh life starts with the skill ready";
  host.sent.clear();
  const Bytes skill = wire::Encode(gamemsg::SendSpecial{});
  m->Receive(a, skill, now);
  EXPECT_EQ(host.To(a, 10).size(), 1u) << "the skill was used";
  const double cooldown = kSkillCooldownBase;  // no ultimate perk bought
  Run(cooldown * 0.5);
  std::vector<int> half = charges();
  ASSERT_GE(half.size(), 2u);
  EXPECT_EQ(half.front(), 0);
  EXPECT_TRUE(std::is_sorted(half.begin(), half.end())) << "the charge only climbs";
  EXPECT_NEAR(half.back(), 50, 3);
  EXPECT_LE(half.size(), static_cast<size_t>(cooldown * 0.5 / 0.5 + 2)) << "at most twice a second";
  Run(cooldown * 0.5 + 0.2);
  EXPECT_EQ(charges().back(), 100);
  // Used again too early: refused, and the charge stays where it is.
  host.sent.clear();
  m->Receive(a, skill, now);
  m->Receive(a, skill, now);
  EXPECT_EQ(host.To(a, 10).size(), 1u);
}

TEST(DevserverMatch, SpawnTellsThePlayerItsClassSpeed) {
  FakeHost host;
  MatchConfig cfg;
  cfg.bots = false;
  Match m(cfg, MapInfo::Fallback("map2"), host);
  const int me = m.Join(Human(3), 0, 0.0);
  m.Receive(me, Byte(26, 1), 0.0);  // scout
  auto speeds = host.To(me, 11);
  ASSERT_EQ(speeds.size(), 1u);
  EXPECT_EQ(speeds[0][4], me);
  EXPECT_EQ(speeds[0][5], rules::ClassSpeed(1));
  EXPECT_NE(rules::ClassSpeed(1), 100);
}

TEST_F(Duel, ARejoiningClientHearsTheMatchAndItsOwnBody) {
  host.sent.clear();
  m->Rejoin(a, now);
  ASSERT_FALSE(host.sent.empty());
  EXPECT_EQ(host.sent.front().first, a);
  EXPECT_EQ(host.sent.front().second[1], 0) << "the authentication reply comes first";
  bool ownSpawn = false, otherInfo = false;
  for (const Bytes& msg : host.To(a, 7)) ownSpawn |= msg[4] == a;
  for (const Bytes& msg : host.To(a, 2)) otherInfo |= msg[4] == b;
  EXPECT_TRUE(ownSpawn);
  EXPECT_TRUE(otherInfo);
  EXPECT_FALSE(host.To(a, 15).empty()) << "the round clock";
  EXPECT_EQ(m->Humans(), 2);
  // Its seat is unchanged: still alive, same team, same score.
  EXPECT_TRUE(m->Seat(a)->alive);
  EXPECT_EQ(m->Seat(a)->team, 0);
}

TEST(DevserverMatch, ATeamSpawningAtOnceSpreadsOverItsSpawnPoints) {
  FakeHost host;
  MatchConfig cfg;
  Match m(cfg, MapInfo::Fallback("map2"), host);
  const int me = m.Join(Human(4), 0, 0.0);
  m.Receive(me, Byte(26, 0), 0.0);
  for (int team = 0; team < 2; ++team) {
    std::vector<glm::vec3> at;
    for (int s = 0; s < kSlots; ++s)
      if (auto seat = m.Seat(s); seat && seat->alive && seat->team == team) at.push_back(seat->pos);
    ASSERT_EQ(at.size(), 5u);
    for (size_t i = 0; i < at.size(); ++i)
      for (size_t j = i + 1; j < at.size(); ++j) EXPECT_GT(glm::distance(at[i], at[j]), 1.0f) << "team " << team;
  }
}

// Each round starts with its preparation time and then says, once, that none is left: the
// clients' banner and round clock wait for that second message.
TEST(DevserverMatch, EveryRoundTellsItsPreparationAndThenItsLiveStart) {
  FakeHost host;
  MatchConfig cfg;
  cfg.bots = false;
  cfg.prepSeconds = 2;
  cfg.roundSeconds = 20;
  Match m(cfg, MapInfo::Fallback("map2"), host);
  double now = 10.0;
  const int me = m.Join(Human(4), 0, now);
  m.Join(Human(5), 1, now);
  m.Receive(me, Byte(26, 0), now);
  auto starts = [&] {
    std::vector<std::pair<int, int>> out;
    for (const Bytes& b : host.To(me, 15))
      if (auto r = wire::DecodeExact<gamemsg::RecvStartRound>(b)) out.push_back({r->timeleft, r->timeleft2});
    return out;
  };
  auto prep = [&] {
    for (auto [left, total] : starts())
      if (left > 0) return true;
    return false;
  };
  for (int i = 0; i < 200 && !prep(); ++i) m.Tick(now += 0.05);
  ASSERT_TRUE(prep()) << "a round began";
  const size_t before = starts().size();
  ASSERT_EQ(starts().back().first, cfg.prepSeconds);
  for (int i = 0; i < 10; ++i) m.Tick(now += 0.05);
  EXPECT_EQ(starts().size(), before) << "nothing more within the preparation";
  for (int i = 0; i < 40; ++i) m.Tick(now += 0.05);
  ASSERT_EQ(m.phase(), Match::Phase::Live);
  auto all = starts();
  ASSERT_EQ(all.size(), before + 1) << "one live start";
  EXPECT_EQ(all.back().first, 0);
  EXPECT_GT(all.back().second, 0);
  EXPECT_LE(all.back().second, cfg.roundSeconds);
  for (int i = 0; i < 40; ++i) m.Tick(now += 0.05);
  EXPECT_EQ(starts().size(), before + 1) << "and only one";
}

TEST_F(Duel, AStepThroughAWallIsRefusedAndOneAroundItIsNot) {
  Walk(a, {-18, 0, 0});
  struct Case {
    glm::vec3 to;
    bool taken;
  };
  // The yard's west wall stands at x = -14 from z = -5 to 5, 3 m high.
  for (Case c : {Case{{-12, 0, 0}, false}, Case{{-18, 0, 6}, true}, Case{{-12, 0, 6}, true}, Case{{-12, 3.2f, 2}, true},
                 Case{{-18, 0.5f, 2}, false}}) {
    SCOPED_TRACE(c.to.x);
    const glm::vec3 from = m->Seat(a)->pos;
    now += 1.0;
    m->Receive(a, Pos(c.to), now);
    EXPECT_EQ(m->Seat(a)->pos == c.to, c.taken) << "from " << from.x << " " << from.z;
  }
}

// The bots made for tests: one seat beside the human, walking to 8 m in front of the human's
// view, holding its fire until it stands there facing the human, then hitting as often as its
// accuracy says.
TEST(DevserverMatch, AStandingBotComesInFrontOfItsEnemyAndFiresOnlyFromThere) {
  struct Case {
    float yaw;
    int accuracy;
  };
  for (Case c : {Case{0, 100}, Case{90, 100}, Case{45, 100}, Case{0, 0}}) {
    SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << ", accuracy " << c.accuracy);
    FakeHost host;
    MatchConfig cfg;
    cfg.capacity = 2;
    cfg.botStand = 8;
    cfg.botAccuracy = c.accuracy;
    cfg.prepSeconds = 1;
    Match m(cfg, MapInfo::Fallback("map2"), host);
    double now = 0;
    const int me = m.Join(Human(5), 0, now);
    m.Receive(me, Byte(26, 2), now);  // heavy: it lives through a few hits
    ASSERT_EQ(m.Bots(), 1);
    const int bot = 1 - me;
    for (int i = 0; i < 30; ++i) m.Tick(now += 0.05);
    ASSERT_EQ(m.phase(), Match::Phase::Live);
    // The human walks to an open corner of the yard and looks along YAW.
    const glm::vec3 place{-16, 0, -16};
    glm::vec3 at = m.Seat(me)->pos;
    std::vector<glm::vec3> way = NavGrid(m.map()).Path(at, place);
    way.push_back(place);
    for (const glm::vec3& to : way)
      while (glm::distance(at, to) > 0.01f) {
        glm::vec3 d = to - at;
        at += glm::length(d) > 1.0f ? glm::normalize(d) : d;
        m.Receive(me, PosFacing(at, c.yaw), now += 0.2);
        m.Tick(now);
      }
    const float yaw = glm::radians(c.yaw);
    const glm::vec3 spot = place + glm::vec3(std::sin(yaw), 0, std::cos(yaw)) * 8.0f;
    auto botShots = [&] {
      std::vector<gamemsg::RecvAttack> out;
      for (const Bytes& b : host.To(me, 3))
        if (auto a = wire::DecodeExact<gamemsg::RecvAttack>(b); a && a->id == bot) out.push_back(*a);
      return out;
    };
    size_t shotsBefore = 0;
    for (int i = 0; i < 20 * 30 && glm::distance(m.Seat(bot)->pos, spot) > 0.01f; ++i) {
      m.Tick(now += 0.05);
      shotsBefore = botShots().size();
    }
    ASSERT_LT(glm::distance(m.Seat(bot)->pos, spot), 0.01f) << "the bot did not reach its place";
    EXPECT_EQ(shotsBefore, 0u) << "it fired on the way";
    const int health = m.Seat(me)->health;
    for (int i = 0; i < 20 && m.Seat(me)->alive; ++i) m.Tick(now += 0.05);
    EXPECT_LT(glm::distance(m.Seat(bot)->pos, spot), 0.01f) << "it stays";
    const auto shots = botShots();
    ASSERT_FALSE(shots.empty()) << "it fires once it stands";
    for (const auto& s : shots) EXPECT_EQ(s.hits.size(), c.accuracy == 100 ? 1u : 0u);
    EXPECT_EQ(m.Seat(me)->health < health || !m.Seat(me)->alive, c.accuracy == 100);
  }
}

// The server judges a hit against the places the victim held over the last half second, as a
// client draws the others a little behind the server's latest view; never further back, and never
// through a wall. The victim runs fast, so that its places a tenth of a second apart lie farther
// apart than the server's tolerance of a hit point around the body (2 m: 0.75 s back is past
// both the window and that tolerance).
TEST(DevserverMatch, HitsCountAgainstWhereTheVictimWasWithinHalfASecond) {
  struct Case {
    glm::vec3 shooter;
    double ago;
    bool counts;
  };
  // Shooters south of the victim's run along x = 18 see all of it; one at (10, 0, 0) sees it
  // only north of z = 10, past the crate at x = 14 (z -5 to 5, 3 m high).
  const glm::vec3 south{18, 0, -22}, west{10, 0, 0};
  for (Case c : {Case{south, 0.0, true}, Case{south, 0.1, true}, Case{south, 0.3, true}, Case{south, 0.45, true},
                 Case{south, 0.75, false}, Case{south, 1.0, false}, Case{west, 0.0, true}, Case{west, 0.1, false}}) {
    SCOPED_TRACE(testing::Message() << "shooter at " << c.shooter.x << " " << c.shooter.z << ", aimed "
                                    << c.ago << " s back");
    FakeHost host;
    MatchConfig cfg;
    cfg.bots = false;
    cfg.prepSeconds = 1;
    cfg.roundSeconds = 600;
    Match m(cfg, MapInfo::Fallback("map2"), host);
    double now = 100;
    const int a = m.Join(Human(1), 0, now), b = m.Join(Human(2), 1, now);
    m.Receive(a, Byte(26, 0), now);  // assault
    m.Receive(b, Byte(26, 1), now);  // scout
    for (int i = 0; i < 30; ++i) m.Tick(now += 0.05);
    ASSERT_EQ(m.phase(), Match::Phase::Live);
    auto walk = [&](int slot, const glm::vec3& p) {
      glm::vec3 at = m.Seat(slot)->pos;
      std::vector<glm::vec3> way = NavGrid(m.map()).Path(at, p);
      way.push_back(p);
      for (const glm::vec3& to : way)
        while (glm::distance(at, to) > 0.01f) {
          glm::vec3 d = to - at;
          at += glm::length(d) > 1.0f ? glm::normalize(d) : d;
          m.Receive(slot, Pos(at), now += 0.2);
        }
    };
    walk(a, c.shooter);
    walk(b, {18, 0, -18});
    now += 1.0;
    // North at 25 m/s, a report every 0.05 s, up to z = 12.
    std::vector<std::pair<double, glm::vec3>> run;
    for (glm::vec3 p{18, 0, -18}; p.z < 12.0f;) {
      p.z = std::min(12.0f, p.z + 1.25f);
      m.Receive(b, Pos(p), now += 0.05);
      run.push_back({now, p});
    }
    ASSERT_EQ(m.Seat(b)->pos, run.back().second) << "every step was taken";
    glm::vec3 aimed = run.front().second;
    for (const auto& [t, p] : run)
      if (t <= now - c.ago + 1e-6) aimed = p;
    const int health = m.Seat(b)->health;
    m.Receive(a, Attack(m.Seat(a)->pos, {{b, 0, aimed + glm::vec3(0, 1, 0)}}), now);
    EXPECT_EQ(m.Seat(b)->health < health, c.counts) << "aimed at z " << aimed.z;
  }
}

// A hit fired before the shooter heard of the victim's respawn, at where the victim had stood:
// it hit the body the victim left, so it does no damage to the new life and is not held against
// the shooter (more than twenty such would drop it).
struct QuickRespawn : Duel {
  void SetUp() override {
    cfg.respawnSeconds = 0.2;
    Duel::SetUp();
  }
};

TEST_F(QuickRespawn, HitsOnTheBodyAVictimLeftByItsRespawnDoNothing) {
  Walk(a, {-18, 0, -6});
  Walk(b, {-18, 0, 4});
  const glm::vec3 before = m->Seat(b)->pos;
  for (int i = 0; i < 200 && m->Seat(b)->alive; ++i) {
    now += 0.1;
    m->Receive(a, Attack(m->Seat(a)->pos, {{b, 1, before + glm::vec3(0, 1.7f, 0)}}), now);
  }
  ASSERT_FALSE(m->Seat(b)->alive);
  for (int i = 0; i < 10 && !m->Seat(b)->alive; ++i) m->Tick(now += 0.05);
  ASSERT_TRUE(m->Seat(b)->alive);
  ASSERT_GT(glm::distance(m->Seat(b)->pos, before), 5.0f);
  const int health = m->Seat(b)->health;
  for (int i = 0; i < 22; ++i) m->Receive(a, Attack(m->Seat(a)->pos, {{b, 0, before + glm::vec3(0, 1, 0)}}), now);
  EXPECT_EQ(m->Seat(b)->health, health);
  EXPECT_TRUE(host.dropped.empty());
  // Once the window has passed (and the fire rate's window too), such a hit is away from the
  // victim.
  now += 2.5;
  for (int i = 0; i < 22; ++i) m->Receive(a, Attack(m->Seat(a)->pos, {{b, 0, before + glm::vec3(0, 1, 0)}}), now);
  EXPECT_EQ(m->Seat(b)->health, health);
  EXPECT_FALSE(host.dropped.empty()) << "refused hits are held against the shooter";
}

// Sight lines start where the client's camera is, 1.6256 m over the feet: a shot the length of
// map2 that clears the top of the low cover at z = 5 (1.1 m high) by a few millimetres from
// there is no hit through a wall.
TEST(DevserverMatch, SightLinesStartAtTheClientsCameraHeight) {
  const std::string dir = (std::filesystem::path(VOLTRANE_BIN_DIR).parent_path() / "content" / "maps").string();
  std::string err;
  auto map = MapInfo::Load(dir, "map2", &err);
  ASSERT_TRUE(map) << err;
  auto sight = [&](const glm::vec3& a, const glm::vec3& b) { return map->LineOfSight(a, b); };
  const glm::vec3 shooter{0, 0.01f, -17.78f}, victim{0.25f, 0, 15.29f}, hp{0.047f, 0.872f, 15.31f};
  EXPECT_EQ(Match::JudgeHit(shooter, victim, hp, 0, sight), nullptr);
  // Half a metre lower the cover is in the way.
  EXPECT_STREQ(Match::JudgeHit(shooter, victim, hp - glm::vec3(0, 0.5f, 0), 0, sight), "hit through a wall");
}
