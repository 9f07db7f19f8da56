// Map descriptions: the content build's exports load, floors follow platforms, ramps, stairs and
// bridges, the walk grid reaches the capture zone, and broken descriptions are refused.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <filesystem>
#include <fstream>
#include <optional>

#include "tools/devserver/MapInfo.h"

using namespace devserver;

namespace {

std::string MapDir() { return (std::filesystem::path(VOLTRANE_BIN_DIR).parent_path() / "content" / "maps").string(); }

// A yard 40 x 40 m on a ground slab: a platform 2 m high in the north-east reached by a ramp
// rising northwards, a bridge at 3 m over the middle, a crate, and the capture zone on the
// platform. Red starts in the south, blue in the north.
constexpr const char* kYard = R"(# test yard
map yard
capture 15.000 2.000 15.000 2.000 3.000
spawn 0 -5.000 0.100 -15.000 0.00
spawn 1 -5.000 0.100 15.000 180.00
ground 0.000
bounds -20.000 -1.000 -20.000 20.000 6.000 20.000
box -20.000 -1.000 -20.000 20.000 0.000 20.000
box 10.000 0.000 10.000 20.000 2.000 20.000
ramp 13.000 -0.370 4.850 17.000 2.000 10.000
box -4.000 3.000 -1.000 4.000 3.400 1.000
box -10.000 0.000 -10.000 -8.800 1.200 -8.800
)";

MapInfo Yard() {
  std::string err;
  auto m = MapInfo::Parse(kYard, "yard", &err);
  EXPECT_TRUE(m) << err;
  return m.value_or(MapInfo::Fallback("yard"));
}

}  // namespace

TEST(DevserverMapInfo, FloorsFollowPlatformsRampsAndBridges) {
  const MapInfo m = Yard();
  ASSERT_EQ(m.ramps.size(), 1u);
  struct Case {
    float x, z, y;
    std::optional<float> floor;
    const char* what;
  };
  const Case cases[] = {
      {0, -10, 0.1f, 0.0f, "open ground"},
      {15, 15, 2.0f, 2.0f, "on the platform"},
      {15, 15, 0.0f, std::nullopt, "inside the platform, from its foot: its top is out of reach"},
      {15, 4.85f, 0.0f, 0.0f, "the ramp's low end"},
      {15, 7.425f, 1.0f, 1.0f, "half way up the ramp"},
      {15, 9.95f, 2.0f, 1.98f, "the ramp's top meets the platform"},
      {0, 0, 0.1f, 0.0f, "under the bridge, walking on the ground"},
      {0, 0, 3.4f, 3.4f, "on the bridge"},
      {-9.4f, -9.4f, 1.2f, 1.2f, "on the crate"},
      {30, 30, 0.0f, std::nullopt, "outside the yard nothing carries a body"},
  };
  for (const Case& c : cases) {
    auto f = m.FloorBelow(c.x, c.z, c.y);
    ASSERT_EQ(f.has_value(), c.floor.has_value()) << c.what;
    if (f) {
      EXPECT_NEAR(*f, *c.floor, 0.02f) << c.what;
    }
  }
  // The bridge and the crate block sight lines at their height only.
  EXPECT_FALSE(m.LineOfSight({-6, 3.2f, 0}, {6, 3.2f, 0}));
  EXPECT_TRUE(m.LineOfSight({-6, 1.6f, 0}, {6, 1.6f, 0}));
}

TEST(DevserverMapInfo, BotPathsClimbTheRampToARaisedCaptureZone) {
  const MapInfo m = Yard();
  NavGrid nav(m);
  auto goal = nav.FreePointIn(m.capture, 0.5f, 0.5f);
  ASSERT_TRUE(goal);
  EXPECT_NEAR(goal->y, 2.0f, 0.01f);
  auto path = nav.Path(m.spawns[0][0].pos, *goal);
  ASSERT_FALSE(path.empty());
  EXPECT_NEAR(path.back().y, 2.0f, 0.01f);
  float prev = path.front().y, highest = 0;
  for (const glm::vec3& p : path) {
    EXPECT_TRUE(nav.Free(p));
    EXPECT_LE(std::fabs(p.y - prev), MapInfo::kClimb + 1e-3f) << "a step nobody can climb at " << p.x << "," << p.z;
    prev = p.y;
    highest = std::max(highest, p.y);
    // The way up is the ramp: nowhere else does the path leave the ground below the platform.
    if (p.y > 0.05f && p.y < 1.95f) {
      EXPECT_TRUE(m.ramps[0].box.Covers(p.x, p.z)) << p.x << "," << p.z;
    }
  }
  EXPECT_NEAR(highest, 2.0f, 0.01f);
  // The crate is in the way, not a step.
  EXPECT_FALSE(nav.Free({-9.4f, 1.2f, -9.4f}));
}

TEST(DevserverMapInfo, EveryExportedMapLoadsAndItsCaptureZoneIsReachable) {
  for (const char* name : {"map2", "map3", "map4", "map5", "map6", "map7", "map8"}) {
    SCOPED_TRACE(name);
    std::string err;
    auto m = MapInfo::Load(MapDir(), name, &err);
    ASSERT_TRUE(m) << err;
    EXPECT_EQ(m->gamemode, std::string(name) == "map6" || std::string(name) == "map7" ? 1 : 0);
    NavGrid nav(*m);
    auto goal = nav.FreePointIn(m->capture, 0.5f, 0.5f);
    ASSERT_TRUE(goal) << "no free cell in the capture zone";
    for (int team = 0; team < 2; ++team) {
      ASSERT_FALSE(m->spawns[team].empty());
      for (const Spawn& s : m->spawns[team]) {
        auto f = m->FloorBelow(s.pos.x, s.pos.z, s.pos.y);
        ASSERT_TRUE(f) << "a spawn point in the air: " << s.pos.x << "," << s.pos.y << "," << s.pos.z;
        EXPECT_LE(s.pos.y - *f, 0.5f);
        auto path = nav.Path(s.pos, *goal);
        ASSERT_FALSE(path.empty()) << "no way from " << s.pos.x << "," << s.pos.z << " to the capture zone";
        EXPECT_LT(glm::distance(path.front(), s.pos), 1.5f);
        EXPECT_LT(glm::distance(path.back(), *goal), 1.0f);
      }
    }
  }
}

TEST(DevserverMapInfo, BrokenDescriptionsAreRefused) {
  const std::string good = kYard;
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  struct Case {
    std::string text;
    const char* why;
  };
  const Case cases[] = {
      {replace("map yard", "map other"), "describes another map"},
      {replace("map yard\n", ""), "no map line"},
      {replace("capture 15.000 2.000 15.000 2.000 3.000\n", ""), "no capture zone"},
      {replace("capture 15.000 2.000 15.000 2.000 3.000", "capture 15 2 15 -2 3"), "a negative radius"},
      {replace("spawn 1 -5.000 0.100 15.000 180.00\n", ""), "a team without spawn points"},
      {replace("spawn 1 -5.000", "spawn 2 -5.000"), "team 2"},
      {replace("spawn 1 -5.000 0.100 15.000", "spawn 1 -5.000 0.100 150.000"), "a spawn point outside the bounds"},
      {replace("box -4.000 3.000", "box 5.000 3.000"), "an inverted box"},
      {replace("box -4.000 3.000", "box nan 3.000"), "not a number"},
      {replace("box -4.000 3.000", "box -1e30 3.000"), "a coordinate beyond any map"},
      {replace("box -4.000 3.000 -1.000 4.000 3.400 1.000", "box -4 3 -1 4 3.4"), "a number missing"},
      {replace("box -4.000 3.000 -1.000 4.000 3.400 1.000", "box -4 3 -1 4 3.4 1 7"), "a number too many"},
      {replace("ground 0.000", "ground 0x10"), "trailing characters"},
      {replace("bounds -20.000 -1.000 -20.000 20.000 6.000 20.000\n", ""), "no bounds"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_FALSE(MapInfo::Parse(c.text, "yard", &err)) << c.why;
    EXPECT_FALSE(err.empty()) << c.why;
  }
  // Lines of a newer exporter are skipped; comments and blank lines are nothing.
  std::string err;
  EXPECT_TRUE(MapInfo::Parse(good + "\nlight 1 2 3\n   # note\n\n", "yard", &err)) << err;
}

TEST(DevserverMapInfo, LoadTakesOnlyPlainNamesAndMissingFilesFallBack) {
  std::string err;
  EXPECT_FALSE(MapInfo::Load(MapDir(), "../maps/map2", &err));
  EXPECT_FALSE(MapInfo::Load(MapDir(), "", &err));
  EXPECT_FALSE(MapInfo::Load(MapDir(), "map99", &err));
  EXPECT_NE(err.find("map99"), std::string::npos);
}
