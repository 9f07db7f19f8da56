// The game server's match rules: introductions, damage, rounds, capture, validation, bots.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <filesystem>

#include "game/net/NET.h"
#include "tests/support/DevserverHuman.h"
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

using testsupport::Human;

// Walks SLOT to P in steps a runner could make, round the crates and walls; looking along
// FACING degrees, if given, with the match ticking at every step.
void WalkTo(Match& m, int slot, glm::vec3 p, double& now, std::optional<float> facing = std::nullopt) {
  glm::vec3 at = m.Seat(slot)->pos;
  std::vector<glm::vec3> way = NavGrid(m.map()).Path(at, p);
  way.push_back(p);
  for (const glm::vec3& to : way)
    while (glm::distance(at, to) > 0.01f) {
      glm::vec3 d = to - at;
      at += glm::length(d) > 1.0f ? glm::normalize(d) : d;
      now += 0.2;
      m.Receive(slot, facing ? PosFacing(at, *facing) : Pos(at), now);
      if (facing) m.Tick(now);
    }
}

// The attacks of SHOOTER that the human in slot TO heard.
std::vector<gamemsg::RecvAttack> AttacksOf(const FakeHost& host, int to, int shooter) {
  std::vector<gamemsg::RecvAttack> out;
  for (const Bytes& b : host.To(to, 3))
    if (auto a = wire::DecodeExact<gamemsg::RecvAttack>(b); a && a->id == shooter) out.push_back(*a);
  return out;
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
  void Walk(int slot, glm::vec3 p) { WalkTo(*m, slot, p, now); }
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
    cfg.captureRate = 4;  // a zone held alone for 25 s is taken well within the round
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
  // The yard's west wall stands at x = -14 from z = -5 to 5, 3 m high; 3.2 m up is higher than
  // a jump.
  for (Case c : {Case{{-12, 0, 0}, false}, Case{{-18, 0, 6}, true}, Case{{-12, 0, 6}, true}, Case{{-12, 3.2f, 2}, false},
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
    WalkTo(m, me, place, now, c.yaw);
    const float yaw = glm::radians(c.yaw);
    const glm::vec3 spot = place + glm::vec3(std::sin(yaw), 0, std::cos(yaw)) * 8.0f;
    auto botShots = [&] { return AttacksOf(host, me, bot); };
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
// through a wall. The victim runs at its full speed, so that a second back lies farther from
// every place of the window than the server's tolerance of a hit point around the body (2 m).
TEST(DevserverMatch, HitsCountAgainstWhereTheVictimWasWithinHalfASecond) {
  struct Case {
    glm::vec3 shooter;
    double ago;
    bool counts;
  };
  // Shooters south of the victim's run along x = 18 see all of it; one at (10, 0, 0) sees it
  // only north of z = 10, past the crate at x = 14 (z -5 to 5, 3 m high).
  const glm::vec3 south{18, 0, -22}, west{10, 0, 0};
  // Places 1.25 m and 0.2 s apart: the window holds the latest four (the oldest since 0.6 s
  // back), and a hit 2 m from each of them lies six places back.
  for (Case c : {Case{south, 0.0, true}, Case{south, 0.2, true}, Case{south, 0.45, true}, Case{south, 0.6, true},
                 Case{south, 1.0, false}, Case{south, 1.4, false}, Case{west, 0.0, true}, Case{west, 0.4, false}}) {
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
    WalkTo(m, a, c.shooter, now);
    WalkTo(m, b, {18, 0, -18}, now);
    now += 1.0;
    // North at the scout's run speed, a report every 0.2 s, up to z = 12.
    std::vector<std::pair<double, glm::vec3>> run;
    for (glm::vec3 p{18, 0, -18}; p.z < 12.0f;) {
      p.z = std::min(12.0f, p.z + 1.25f);
      m.Receive(b, Pos(p), now += 0.2);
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

// --- bots filling the teams, bots-only matches, capture pace, bot skill -------------------------

namespace {

std::array<int, 2> TeamSizes(const Match& m) {
  std::array<int, 2> n{0, 0};
  for (int s = 0; s < kSlots; ++s)
    if (auto seat = m.Seat(s)) ++n[static_cast<size_t>(seat->team)];
  return n;
}

}  // namespace

// Bots fill both teams up to the match's seats whichever team the human takes; an odd seat goes
// to the human's side; without bots the human stays alone.
TEST(DevserverMatch, BotsFillBothTeamsUpToTheSeats) {
  struct Case {
    int capacity;
    bool bots;
    int team;
    std::array<int, 2> sizes;
  };
  for (const Case& c : {Case{10, true, 0, {5, 5}}, Case{10, true, 1, {5, 5}}, Case{6, true, 1, {3, 3}},
                        Case{2, true, 0, {1, 1}}, Case{5, true, 1, {2, 3}}, Case{5, true, 0, {3, 2}},
                        Case{10, false, 0, {1, 0}}}) {
    SCOPED_TRACE(testing::Message() << c.capacity << " seats, bots " << c.bots << ", team " << c.team);
    FakeHost host;
    MatchConfig cfg;
    cfg.capacity = c.capacity;
    cfg.bots = c.bots;
    Match m(cfg, MapInfo::Fallback("map2"), host);
    ASSERT_GE(m.Join(Human(1), c.team, 0.0), 0);
    EXPECT_EQ(TeamSizes(m), c.sizes);
    EXPECT_EQ(m.Bots(), c.bots ? c.capacity - 1 : 0);
    if (!c.bots) continue;
    // A second human takes a bot's seat, and a human who leaves is replaced by a bot.
    const int other = m.Join(Human(2), 1 - c.team, 1.0);
    ASSERT_GE(other, 0);
    EXPECT_EQ(m.Bots(), c.capacity - 2);
    m.Leave(other, 2.0);
    EXPECT_EQ(TeamSizes(m), c.sizes);
    EXPECT_EQ(m.Bots(), c.capacity - 1);
  }
}

TEST(DevserverMatch, ABotsOnlyMatchFillsEverySeatAndPlaysToItsResult) {
  FakeHost host;
  MatchConfig cfg;
  cfg.capacity = 6;
  cfg.prepSeconds = 1;
  cfg.roundSeconds = 20;
  cfg.breakSeconds = 1;
  cfg.seed = 3;
  Match m(cfg, MapInfo::Fallback("map2"), host);
  double now = 0;
  ASSERT_TRUE(m.StartBotsOnly(now));
  EXPECT_FALSE(m.StartBotsOnly(now)) << "it runs already";
  EXPECT_EQ(TeamSizes(m), (std::array<int, 2>{3, 3}));
  EXPECT_EQ(m.Humans(), 0);
  for (int i = 0; i < 20 * 150 && !host.ended; ++i) m.Tick(now += 0.05);
  ASSERT_TRUE(host.ended) << "no result";
  EXPECT_TRUE(host.credits.empty());
  EXPECT_TRUE(host.sent.empty()) << "nobody to tell";
  for (int i = 0; i < 20 * 10; ++i) m.Tick(now += 0.05);
  EXPECT_EQ(m.phase(), Match::Phase::Waiting);
  EXPECT_EQ(m.Bots(), 0);

  cfg.bots = false;
  Match without(cfg, MapInfo::Fallback("map2"), host);
  EXPECT_FALSE(without.StartBotsOnly(0.0));
  EXPECT_EQ(without.phase(), Match::Phase::Waiting);
}

// The zone is taken in 100 / rate seconds by one player alone, two thirds of that by two, half
// of it by three or more.
TEST(DevserverMatch, CaptureTakesItsTimeByTheRateAndThePlayersInTheZone) {
  struct Case {
    int players;
    double seconds;
  };
  for (const Case& c : {Case{1, 20.0}, Case{2, 20.0 / 1.5}, Case{3, 10.0}, Case{4, 10.0}}) {
    SCOPED_TRACE(testing::Message() << c.players << " in the zone");
    FakeHost host;
    MatchConfig cfg;
    cfg.bots = false;
    cfg.prepSeconds = 60;  // time to walk into the zone before the round starts
    cfg.roundSeconds = 600;
    cfg.captureRate = 5;
    Match m(cfg, MapInfo::Fallback("map2"), host);
    double now = 10;
    std::vector<int> in;
    for (int i = 0; i < c.players; ++i) in.push_back(m.Join(Human(10 + i), 0, now));
    const int away = m.Join(Human(30), 1, now);
    for (int slot : in) m.Receive(slot, Byte(26, 0), now);
    m.Receive(away, Byte(26, 0), now);
    m.Tick(now);
    for (size_t i = 0; i < in.size(); ++i) WalkTo(m, in[i], {static_cast<float>(i) - 1.5f, 0, 0}, now);
    while (m.phase() == Match::Phase::Prep) m.Tick(now += 0.05);
    ASSERT_EQ(m.phase(), Match::Phase::Live);
    const double from = now - 0.05;  // the tick that started the round counted its step
    while (m.RoundWins()[0] == 0 && now - from < 60) m.Tick(now += 0.05);
    EXPECT_NEAR(now - from, c.seconds, 0.15);
    EXPECT_EQ(m.CaptureProgress()[1], 0.0f);
    // The full bar came before the round's result.
    std::optional<gamemsg::RecvCapture> last;
    for (const auto& [slot, msg] : host.sent) {
      if (slot != away) continue;
      if (msg[1] == static_cast<uint8_t>(gamemsg::In::score)) break;
      if (auto cap = wire::DecodeExact<gamemsg::RecvCapture>(msg)) last = cap;
    }
    ASSERT_TRUE(last);
    EXPECT_EQ(last->p0, 100);
    EXPECT_EQ(last->pointsteam, 0);
  }
}

namespace {

// A human and one bot of SKILL: long rounds, a zone that takes over a quarter of an hour to capture.
MatchConfig OneBot(BotSkill skill, double prepSeconds, uint32_t seed) {
  MatchConfig cfg;
  cfg.capacity = 2;
  cfg.prepSeconds = prepSeconds;
  cfg.roundSeconds = 600;
  cfg.respawnSeconds = 1;
  cfg.captureRate = 0.1f;
  cfg.botSkill.fill(skill);
  cfg.seed = seed;
  return cfg;
}

// A bot of SKILL alone in the yard's capture zone and a human (a heavy) that steps out from
// behind the east wall into its view and back, again and again: how long the bot took to fire
// after the human came into its sight, on average, and the share of its shots that hit.
struct Exposures {
  double reaction = 0;
  double hitShare = 0;
  int samples = 0, shots = 0;
};

Exposures Expose(BotSkill skill) {
  FakeHost host;
  Match m(OneBot(skill, 60, 5), MapInfo::Fallback("map2"), host);
  double now = 0;
  const int me = m.Join(Human(1), 1, now);
  m.Receive(me, Byte(26, 2), now);
  const int bot = 1 - me;
  m.Tick(now);
  const glm::vec3 hidden{16, 0, 0}, seen{16, 0, 7};
  WalkTo(m, me, hidden, now);
  while (m.phase() == Match::Phase::Prep) m.Tick(now += 0.05);
  for (int i = 0; i < 20 * 8; ++i) m.Tick(now += 0.05);  // the bot reaches the zone
  auto attacks = [&] { return AttacksOf(host, me, bot); };
  // Walks the human to P at 5 m/s, a tick at a time; true when it is still alive there.
  auto stroll = [&](glm::vec3 p, const std::function<void()>& each) {
    glm::vec3 at = m.Seat(me)->pos;
    while (m.Seat(me)->alive && glm::distance(at, p) > 0.01f) {
      glm::vec3 d = p - at;
      at += glm::length(d) > 0.25f ? glm::normalize(d) * 0.25f : d;
      m.Receive(me, Pos(at), now);
      m.Tick(now += 0.05);
      each();
    }
    return m.Seat(me)->alive;
  };
  Exposures r;
  double total = 0;
  for (int round = 0; round < 40; ++round) {
    while (!m.Seat(me)->alive) m.Tick(now += 0.05);
    WalkTo(m, me, hidden, now);
    for (int i = 0; i < 30; ++i) m.Tick(now += 0.05);  // out of sight long enough to be forgotten
    const size_t before = attacks().size();
    double visibleAt = -1;
    auto watch = [&] {
      if (visibleAt < 0 && m.map().LineOfSight(m.Seat(bot)->pos + glm::vec3(0, Match::kEye, 0),
                                               m.Seat(me)->pos + glm::vec3(0, Match::kEye, 0)))
        visibleAt = now;
    };
    if (!stroll(seen, watch)) continue;
    while (m.Seat(me)->alive && attacks().size() == before && now - visibleAt < 3) {
      m.Tick(now += 0.05);
      watch();
    }
    if (attacks().size() > before && visibleAt >= 0) {
      total += now - visibleAt;
      ++r.samples;
    }
    for (int i = 0; i < 20 && m.Seat(me)->alive; ++i) m.Tick(now += 0.05);  // a second under fire
    stroll(hidden, [] {});
  }
  int hits = 0;
  for (const auto& a : attacks()) hits += a.hits.empty() ? 0 : 1;
  r.shots = static_cast<int>(attacks().size());
  r.reaction = r.samples > 0 ? total / r.samples : 0;
  r.hitShare = r.shots > 0 ? static_cast<double>(hits) / r.shots : 0;
  return r;
}

}  // namespace

// The better the bot, the sooner it fires at an enemy that comes into its view, and a hard bot
// hits more of its shots than an easy one (a normal one's aim lies between, too close to either
// to tell apart in a few hundred shots).
TEST(DevserverMatch, BotSkillSetsReactionAndAim) {
  std::array<Exposures, 3> by;
  for (BotSkill k : {BotSkill::Easy, BotSkill::Normal, BotSkill::Hard}) {
    Exposures& e = by[static_cast<size_t>(k)];
    e = Expose(k);
    EXPECT_GE(e.samples, 30) << kBotSkillNames[static_cast<size_t>(k)];
  }
  EXPECT_GT(by[0].reaction, by[1].reaction + 0.05);
  EXPECT_GT(by[1].reaction, by[2].reaction + 0.05);
  EXPECT_LT(by[0].hitShare, by[2].hitShare) << by[0].shots << " and " << by[2].shots << " shots";
}

// A lone bot on its way to the zone (its one enemy has not picked a class, so it fights nobody):
// the better the bot, the faster it runs for its class; a hard one stays in the zone, an easy
// one now and then walks round it instead.
TEST(DevserverMatch, BotSkillSetsRunSpeedAndTimeInTheZone) {
  std::array<double, 3> speed{}, inZone{};
  for (BotSkill k : {BotSkill::Easy, BotSkill::Normal, BotSkill::Hard}) {
    FakeHost host;
    Match m(OneBot(k, 1, 9), MapInfo::Fallback("map2"), host);
    double now = 0;
    const int bot = 1 - m.Join(Human(1), 1, now);
    while (m.phase() != Match::Phase::Live) m.Tick(now += 0.05);
    glm::vec3 at = m.Seat(bot)->pos;
    float run = 0;
    int ticks = 0, inside = 0;
    for (int i = 0; i < 20 * 120; ++i) {
      m.Tick(now += 0.05);
      const glm::vec3 p = m.Seat(bot)->pos;
      if (i < 20) run += glm::distance(p, at);
      at = p;
      ++ticks;
      inside += m.map().capture.Contains(p + glm::vec3(0, 0.1f, 0)) ? 1 : 0;
    }
    speed[static_cast<size_t>(k)] = run / static_cast<float>(rules::ClassSpeed(m.Seat(bot)->cls));
    inZone[static_cast<size_t>(k)] = static_cast<double>(inside) / ticks;
  }
  EXPECT_LT(speed[0], speed[1]);
  EXPECT_LT(speed[1], speed[2]);
  EXPECT_LT(inZone[0], inZone[2]);
  EXPECT_GT(inZone[2], 0.8) << "a hard bot holds the zone";
}
