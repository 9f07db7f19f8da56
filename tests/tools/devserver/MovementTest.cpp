// The game server's movement check: reports are judged against elapsed time and the client's own
// body (run speed, jump and gravity, the map's solids), so a speed hack, hovering, flying over a
// wall or leaving the map is refused and ends in a drop, while honest walks and jumps on every
// described map, through a network with delay, jitter and stalls, are all taken.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <filesystem>
#include <functional>

#include "tests/support/DevserverHuman.h"
#include "tools/devserver/Match.h"
#include "tools/devserver/Rules.h"
#include "tools/devserver/Wire.h"
#include "tools/netproxy/LinkShape.h"

using namespace devserver;
namespace gm = gamemsg;
namespace fs = std::filesystem;

namespace {

struct Host : Match::Host {
  std::vector<std::pair<int, Bytes>> sent;
  std::vector<std::string> dropped;
  void Send(int slot, const Bytes& m) override { sent.push_back({slot, m}); }
  void Drop(int, std::string_view why) override { dropped.emplace_back(why); }
  void Ended(const std::vector<MatchCredit>&) override {}
  // The places of SLOT relayed to the other human.
  std::vector<glm::vec3> Relayed(int to, int slot) const {
    std::vector<glm::vec3> out;
    for (const auto& [s, b] : sent)
      if (s == to && b[1] == static_cast<uint8_t>(gm::In::pos))
        if (auto m = wire::DecodeExact<gm::RecvPos>(b); m && m->id == slot) out.push_back({m->x, m->y, m->z});
    return out;
  }
};

Bytes Report(const glm::vec3& p) { return wire::Encode(gm::SendPos{p.x, p.y, p.z, 0.0f, 0.0f, 4}); }

using testsupport::Human;

// Two humans on MAP, both spawned in class 0 and the round live: the first one moves, the
// second one hears what of it the server relays.
struct Pair {
  Host host;
  std::unique_ptr<Match> m;
  int mover = -1, watcher = -1;
  double now = 100.0;
  explicit Pair(const MapInfo& map) {
    MatchConfig cfg;
    cfg.bots = false;
    cfg.prepSeconds = 1;
    cfg.roundSeconds = 600;
    m = std::make_unique<Match>(cfg, map, host);
    mover = m->Join(Human(1), 0, now);
    watcher = m->Join(Human(2), 1, now);
    m->Receive(mover, wire::Encode(gm::SendChangeClass{0}), now);
    m->Receive(watcher, wire::Encode(gm::SendChangeClass{0}), now);
    // Past the preparation and the spawn's grace for late reports.
    for (int i = 0; i < 80; ++i) m->Tick(now += 0.05);
  }
  glm::vec3 At() const { return m->Seat(mover)->pos; }
  // Delivers REPORT at time AT, ticking the match up to it.
  void Deliver(double at, const glm::vec3& report) {
    while (now + 0.05 < at) m->Tick(now += 0.05);
    now = std::max(now, at);
    m->Receive(mover, Report(report), now);
  }
  size_t Relayed() const { return host.Relayed(watcher, mover).size(); }
};

float RunSpeed() { return 5.5f * static_cast<float>(rules::ClassSpeed(0)) / 100.0f; }

}  // namespace

// What cheating clients were seen to do, each as reports sent from the body's place at 50 Hz
// (30 Hz for the slow ones), with what must never become of the body.
TEST(DevserverMovement, CheatsAreRefusedAndEndInADrop) {
  struct Cheat {
    const char* name;
    // The report at step I (from the body's place at the start), none when the cheat is done.
    std::function<std::optional<glm::vec3>(int, const glm::vec3&)> report;
    double every;
    // What the server must never take: where the body is never seen, seconds after the start.
    std::function<bool(double, const glm::vec3&)> never;
  };
  const float run = RunSpeed();
  const Cheat cheats[] = {
      // 1.9 m apart at 50 Hz: 95 m/s, to and fro along the spawn line.
      {"speed hack",
       [](int i, const glm::vec3& s) -> std::optional<glm::vec3> {
         if (i >= 196) return std::nullopt;
         const float x = std::fmod(1.9f * static_cast<float>(i + 1), 64.0f);
         return glm::vec3(-16.0f + (x < 32.0f ? x : 64.0f - x), s.y, s.z);
       },
       0.02, [](double, const glm::vec3&) { return false; }},
      {"hovering 20 m up",
       [](int i, const glm::vec3& s) -> std::optional<glm::vec3> {
         if (i >= 90) return std::nullopt;
         return s + glm::vec3(0.0f, std::min(20.0f, 0.3f * static_cast<float>(i + 1)), 0.0f);
       },
       1.0 / 30, [](double, const glm::vec3& p) { return p.y > 1.5f; }},
      // Within a jump's height, but for three seconds.
      {"hovering at a jump's height",
       [](int i, const glm::vec3& s) -> std::optional<glm::vec3> {
         if (i >= 90) return std::nullopt;
         return s + glm::vec3(0.0f, std::min(1.0f, 0.2f * static_cast<float>(i + 1)), 0.0f);
       },
       1.0 / 30, [](double t, const glm::vec3& p) { return t > 1.5 && p.y > 0.5f; }},
      // The 2.5 m crates at z = -11.5 .. -10.5 across x = -4 .. 4, flown over at 3 m.
      {"flying over a 2.5 m wall",
       [](int i, const glm::vec3& s) -> std::optional<glm::vec3> {
         if (i >= 120) return std::nullopt;
         const float t = static_cast<float>(i % 40) / 40.0f;  // three tries
         const float y = t < 0.5f ? 6.0f * t : 3.0f;
         return glm::vec3(0.0f, y, s.z + (-9.0f - s.z) * t);
       },
       1.0 / 30, [](double, const glm::vec3& p) { return p.z > -10.5f || p.y > 1.5f; }},
      // Up the 5 m south wall at z = -24 .. -23 and out of the yard.
      {"climbing out over the 5 m outer wall",
       [](int i, const glm::vec3& s) -> std::optional<glm::vec3> {
         if (i >= 120) return std::nullopt;
         const float t = static_cast<float>(i % 40) / 40.0f;
         return glm::vec3(s.x, std::min(6.0f, 12.0f * t), s.z + (-26.0f - s.z) * t);
       },
       1.0 / 30, [](double, const glm::vec3& p) { return p.z < -22.5f || p.y > 1.5f; }},
  };
  for (const Cheat& c : cheats) {
    SCOPED_TRACE(c.name);
    Pair g(MapInfo::Fallback("map2"));
    const glm::vec3 start = g.At();
    const double t0 = g.now;
    int sent = 0;
    size_t relayed = 0;
    for (int i = 0;; ++i) {
      auto p = c.report(i, start);
      if (!p) break;
      g.Deliver(t0 + c.every * (i + 1), *p);
      ++sent;
      if (g.Relayed() > relayed) {
        relayed = g.Relayed();
        EXPECT_FALSE(c.never(g.now - t0, g.At())) << "taken at step " << i << ": " << g.At().x << " " << g.At().y << " " << g.At().z;
      }
      if (!g.host.dropped.empty()) break;  // the real host closes the link here
    }
    const std::vector<glm::vec3> seen = g.host.Relayed(g.watcher, g.mover);
    // What the other player saw of it moved no faster than running (with the check's bank).
    float path = 0;
    glm::vec3 last = start;
    for (const glm::vec3& p : seen) path += std::hypot(p.x - last.x, p.z - last.z), last = p;
    EXPECT_LE(path, run * 1.1f * (static_cast<float>(sent * c.every) + 1.0f) + 0.5f) << seen.size() << " of " << sent << " relayed";
    ASSERT_FALSE(g.host.dropped.empty()) << "refusals count toward the drop";
    EXPECT_EQ(g.host.dropped.front(), "too many implausible messages");
  }
}

namespace {

// The client's body as far as the server can tell: running along PATH at full speed, stepping up
// at most half a metre, falling under gravity where the floor drops and jumping every so often;
// a report every 30 ms, its coordinates in centimetres, at the time it is sent.
std::vector<std::pair<double, glm::vec3>> HonestRun(const MapInfo& map, glm::vec3 at, const std::vector<glm::vec3>& path,
                                                    float speed, double t0, bool jumps = true) {
  std::vector<std::pair<double, glm::vec3>> out;
  const double dt = 1.0 / 60;
  double t = t0, nextReport = t0, nextJump = t0 + 1.0;
  float vy = 0;
  for (const glm::vec3& to : path) {
    while (std::hypot(to.x - at.x, to.z - at.z) > 0.01f) {
      glm::vec3 d(to.x - at.x, 0, to.z - at.z);
      const float step = speed * static_cast<float>(dt);
      at += glm::length(d) > step ? glm::normalize(d) * step : d;
      const float floor = map.FloorBelow(at.x, at.z, at.y).value_or(at.y);
      const bool grounded = at.y <= floor + 0.01f && vy <= 0;
      if (jumps && grounded && t >= nextJump) vy = 10.0f, nextJump = t + 1.7;
      if (grounded && vy <= 0) {
        at.y = floor;  // on the floor, or a step up onto it
        vy = 0;
      } else {
        vy -= 50.0f * static_cast<float>(dt);
        at.y = std::max(floor, at.y + vy * static_cast<float>(dt));
        if (at.y <= floor) vy = 0;
      }
      t += dt;
      if (t >= nextReport) {
        nextReport = t + 0.03;
        out.push_back({t, glm::round(at * 100.0f) / 100.0f});
      }
    }
  }
  return out;
}

}  // namespace

// Single reports after an honest walk to a place on the yard's floor and a second standing there:
// on a floor, in the air of a jump, how far from the last one; too high, in the air too long, on
// or in a crate or off the map is refused.
TEST(DevserverMovement, EachReportIsJudgedByWhereItLiesAndHowLongSinceTheLast) {
  struct Case {
    const char* name;
    glm::vec3 from, to;
    double after;  // seconds since the last report taken
    bool taken;
  };
  const float run = RunSpeed();
  // The 2 m crate at x = -8.5 .. -5.5, z = -7 .. -5; the south wall at z = -24 .. -23.
  for (Case c : {Case{"a run at full speed", {0, 0, -15}, {run * 0.9f, 0, -15}, 0.9, true},
                 Case{"a run a bank's worth too far", {0, 0, -15}, {run * 2.5f, 0, -15}, 0.9, false},
                 Case{"the top of a jump", {0, 0, -15}, {0, 1.0f, -15}, 0.2, true},
                 Case{"higher than a jump", {0, 0, -15}, {0, 1.6f, -15}, 0.2, false},
                 Case{"on top of a crate 2 m high", {-7, 0, -8.5f}, {-7, 2.0f, -6}, 1.0, false},
                 Case{"inside a crate", {-7, 0, -8.5f}, {-7, 0.5f, -6}, 1.0, false},
                 Case{"beyond the outer wall", {0, 0, -21}, {0, 0, -25}, 1.0, false}}) {
    SCOPED_TRACE(c.name);
    Pair g(MapInfo::Fallback("map2"));
    for (const auto& [t, p] : HonestRun(g.m->map(), g.At(), NavGrid(g.m->map()).Path(g.At(), c.from), RunSpeed(), g.now, false))
      g.Deliver(t, p);
    g.Deliver(g.now + 0.03, c.from);
    g.Deliver(g.now + 1.0, c.from + glm::vec3(0.01f, 0, 0));
    ASSERT_EQ(g.At(), c.from + glm::vec3(0.01f, 0, 0));
    ASSERT_TRUE(g.host.dropped.empty());
    g.Deliver(g.now + c.after, c.to);
    EXPECT_EQ(g.At() == c.to, c.taken);
  }
}

// A jump's first report comes long after the last one of a body standing still, and the body
// is in the air for as long as a jump lasts; standing in the air is refused once that is over.
TEST(DevserverMovement, TheTimeInTheAirStartsWhenTheBodyLeavesTheGround) {
  Pair g(MapInfo::Fallback("map2"));
  const glm::vec3 at = g.At();
  g.Deliver(g.now + 0.03, at - glm::vec3(0, at.y, 0));
  g.now += 5.0;
  const double t0 = g.now;
  for (double t = 0.03; t < 0.4; t += 0.03)
    g.Deliver(t0 + t, at + glm::vec3(0, static_cast<float>(10 * t - 25 * t * t) - at.y, 0));
  size_t taken = g.Relayed();
  float top = 0;
  for (const glm::vec3& p : g.host.Relayed(g.watcher, g.mover)) top = std::max(top, p.y);
  EXPECT_GT(top, 0.9f) << "the jump was taken";
  for (double t = 0.4; t < 2.0; t += 0.03) g.Deliver(t0 + t, at + glm::vec3(0, 0.9f - at.y, 0));
  EXPECT_LT(g.Relayed() - taken, 40u) << "a body standing 0.9 m up for 1.6 s is refused after its jump's time";
  EXPECT_GT(g.Relayed() - taken, 10u) << "but not before";
}

// Honest running and jumping from each team's spawn to the zone and on to the other team's
// spawn, on every described map, through networks from none to a mobile one with stalls: every
// report is taken.
TEST(DevserverMovement, HonestRunsAndJumpsOnEveryMapAreTakenThroughABadNetwork) {
  const fs::path maps = fs::path(VOLTRANE_BIN_DIR).parent_path() / "content" / "maps";
  struct Net {
    const char* name;
    netproxy::LinkShape shape;
  };
  const Net nets[] = {
      {"no delay", {}},
      {"50 +- 10 ms", {0.05, 0.01}},
      {"150 +- 50 ms", {0.15, 0.05}},
      {"mobile: 80 +- 30 ms and stalls", {0.08, 0.03, 0, 0.02, 0.02, 0.2, 0.4}},
  };
  int runs = 0;
  for (const char* name : {"map2", "map3", "map4", "map5", "map6", "map7", "map8"}) {
    std::string err;
    std::optional<MapInfo> map = MapInfo::Load(maps.string(), name, &err);
    ASSERT_TRUE(map) << err;
    NavGrid nav(*map);
    for (const Net& net : nets) {
      SCOPED_TRACE(std::string(name) + ", " + net.name);
      Pair g(*map);
      const glm::vec3 start = g.At();
      const glm::vec3 zone = map->capture.Center();
      std::vector<glm::vec3> path = nav.Path(start, {zone.x, map->FloorBelow(zone.x, zone.z, map->capture.max.y).value_or(0), zone.z});
      const std::vector<glm::vec3> on = nav.Path(path.empty() ? start : path.back(), map->spawns[1].back().pos);
      path.insert(path.end(), on.begin(), on.end());
      ASSERT_GT(path.size(), 10u);
      netproxy::LinkSchedule link(net.shape, 7);
      size_t sent = 0;
      for (const auto& [t, p] : HonestRun(*map, start, path, RunSpeed(), g.now)) {
        g.Deliver(link.Deliver(t, 32), p);
        ++sent;
        ASSERT_EQ(g.At(), p) << "refused at " << p.x << " " << p.y << " " << p.z << " after " << sent;
      }
      EXPECT_EQ(g.Relayed(), sent);
      EXPECT_TRUE(g.host.dropped.empty());
      ++runs;
    }
  }
  EXPECT_EQ(runs, 28);
}
