// Every hit the client can honestly make is one the game server accepts: on each built map the
// client's own shot trace (its map colliders, the roster's soldier hit boxes, its head rule) is
// run from each team's spawns at the other team's, and at players standing in the capture zone,
// and each hit it reports goes through the server's checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/Pack.h"
#include "engine/core/Platform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Components.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/core/Game.h"
#include "game/economy/GUIInv.h"
#include "game/player/Controll.h"
#include "game/player/GUIOptions.h"
#include "game/weapons/Shooter.h"
#include "game/weapons/ShotTrace.h"
#include "game/world/PLC.h"
#include "tools/devserver/MapInfo.h"
#include "tools/devserver/Match.h"

namespace fs = std::filesystem;

namespace {

// The outcome of one map. The hits and heads counts show whether the checks were exercised at all,
// and why gets one line for each rejected hit, so its length equals rejected.
struct Tally {
  int shots = 0, hits = 0, heads = 0, rejected = 0;
  std::vector<std::string> why;
};

struct HonestHits : ::testing::Test {
  GUIInv inv;
  void SetUp() override {
    engine::Application::SetDataPath(std::string(VOLTRANE_BIN_DIR) + "/data");
    inv.PostAwake();
    Shooter::InitWeapons();
    GUIOptions::blood = 0;
  }
  void TearDown() override {
    game::Shutdown();
    PLC::ResetStatics();
    engine::Application::SetDataPath("");
  }

  // One shot of weapon WID from a body standing at SHOOTER at the point AIM of the avatar of
  // slot 1, which stands at VICTIM; the client's hits go through the server's checks.
  void Shoot(const devserver::MapInfo& map, int wid, glm::vec3 shooter, glm::vec3 victim, glm::vec3 aim, Tally& t) {
    // The victim is moved first and the world synced after, because the trace below reads this
    // same physics world and must meet the avatar where it stands for this shot.
    PLC::Spawn(1, victim, 0.0f);
    engine::PhysicsWorld::Current().Sync();
    engine::GameObject* cam = Shooter::rig.camera.get();
    engine::GameObject* body = Shooter::rig.controller.get();
    body->transform.localPosition = shooter;
    // The trace starts at eye height, while JudgeHit below is given the body's position. The shot
    // and the server's check therefore start from two different points.
    const glm::vec3 eye = shooter + glm::vec3(0, Controll::camheight, 0);
    cam->transform.SetPosition(eye);
    glm::vec3 d = glm::normalize(aim - eye);
    // The left-handed look-at makes +Z the forward axis. The trace then takes its direction from
    // the camera's forward(), so position and rotation must both be set before it runs.
    cam->transform.SetRotation(glm::quatLookAtLH(d, glm::vec3(0, 1, 0)));
    std::vector<AttackData> hits;
    ++t.shots;
    ShotTrace::Trace(engine::PhysicsWorld::Current(), Shooter::rig, *Shooter::Get(wid), cam->transform.forward(),
                     glm::vec3(0.0f), hits);
    for (const AttackData& h : hits) {
      ++t.hits;
      t.heads += h.hitbox;
      // Line of sight is judged on the server's own map data, while the hit itself came from the
      // client's colliders. A difference between the two shows up as a rejection.
      auto sight = [&](const glm::vec3& a, const glm::vec3& b) { return map.LineOfSight(a, b); };
      // A null result means the hit is accepted; otherwise it is the text of the reason.
      const char* why = devserver::Match::JudgeHit(shooter, victim, h.hitpos, wid, sight);
      // An accepted hit marked as a head must also lie at least 1.35 m above the victim's
      // position. With the victim at y = 2.0, a head hit at 3.30 is rejected and one at 3.40
      // passes. A reason already given by JudgeHit is kept.
      if (!why && h.hitbox == 1 && h.hitpos.y < victim.y + 1.35f) why = "head not counted";
      if (why) {
        ++t.rejected;
        t.why.push_back(fmt::format("{} from ({}, {}, {}) at ({}, {}, {}) hit ({}, {}, {})", why, shooter.x, shooter.y,
                                    shooter.z, victim.x, victim.y, victim.z, h.hitpos.x, h.hitpos.y, h.hitpos.z));
      }
    }
  }
};

}  // namespace

// An ASSERT ends the whole test at the first map that cannot be loaded, while the EXPECTs after
// the shots let the remaining maps run.
TEST_F(HonestHits, TheServerAcceptsEveryHitTheClientCanMakeOnEveryMap) {
  const fs::path bin(VOLTRANE_BIN_DIR);
  const std::string mapDir = (bin.parent_path() / "content" / "maps").string();
  // The builder accepts this one name and adds nothing, which gives each map an empty scene to be
  // instantiated into.
  engine::Scene::AddBuilder([](const std::string& n) { return n == "honest-hits-empty"; });
  int mapsRun = 0, allHits = 0;
  for (const char* name : {"map2", "map3", "map4", "map5", "map6", "map7", "map8"}) {
    SCOPED_TRACE(name);
    std::string err;
    std::optional<devserver::MapInfo> map = devserver::MapInfo::Load(mapDir, name, &err);
    ASSERT_TRUE(map) << err;
    std::ifstream in(bin / "Maps" / "data" / (std::string(name) + "_v0.webp"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto pack = engine::Pack::Open(std::move(bytes), &err);
    ASSERT_TRUE(pack && pack->scene) << err;
    ASSERT_TRUE(engine::Scene::Load("honest-hits-empty"));
    engine::Scene::CollectDestroyed();
    engine::Instantiate(*pack->scene);
    engine::GameObject* core = engine::GameObject::Create("Core");
    core->AddComponent<PLC>();
    PLC::cs->localID = 0;
    for (int id : {0, 1}) {
      PLC::Create(id, "p", 1);
      PLC::UpdatePlayer(id, id, 0, 100, 100, {0, 4, 5, 17}, {255, 255, 255, 255});
    }
    engine::GameObject* body = engine::GameObject::Create("body");
    body->layer = engine::PhysicsLayers::kBodies;
    engine::GameObject* cam = engine::GameObject::Create("camera");
    cam->AddComponent<engine::Camera>();
    // The rig is filled anew for each map, since the body and camera are created again after every
    // scene load.
    Shooter::rig.camera = cam->handle();
    Shooter::rig.controller = body->handle();
    ShotTrace::targets = ShotTrace::GameTargets();
    // This must follow the assignment of GameTargets(), which would otherwise put its own create
    // back.
    ShotTrace::targets.create = nullptr;

    Tally t;
    const bool knives = map->gamemode == 1;
    const int wid = knives ? 17 : 0;
    std::vector<glm::vec3> zone;
    // The floor is sought downwards from the top of the capture box at its centre. If there is
    // none, zone stays empty and only the spawns supply victims.
    if (auto floor = map->FloorBelow(map->capture.Center().x, map->capture.Center().z, map->capture.max.y))
      zone.push_back({map->capture.Center().x, *floor + 0.1f, map->capture.Center().z});
    // Each team shoots from all its spawns, and the zone point is a victim for both. With five
    // spawns a side and a zone point that makes 2 x 5 x 6 x 4 = 240 shots.
    for (int team : {0, 1}) {
      for (const devserver::Spawn& from : map->spawns[team]) {
        std::vector<glm::vec3> victims = zone;
        for (const devserver::Spawn& to : map->spawns[1 - team]) victims.push_back(to.pos);
        for (glm::vec3 victim : victims) {
          glm::vec3 shooter = from.pos;
          if (knives) {
            // The knife reaches 2 m: the shooter steps up to the victim.
            glm::vec3 back = glm::vec3(from.pos.x - victim.x, 0, from.pos.z - victim.z);
            // The offset is horizontal, 1.2 m towards the spawn. For a victim at (10, 3, 0) and a
            // spawn at (10, 5, 20) the shooter stands at (10, 3, 1.2). When the two are within 1
            // cm horizontally there is no usable direction to normalize, so +Z is taken.
            shooter = victim + (glm::length(back) > 0.01f ? glm::normalize(back) : glm::vec3(0, 0, 1)) * 1.2f;
            shooter.y = victim.y;
          }
          for (float y : {0.5f, 1.2f, 1.45f, 1.7f})  // legs, chest, shoulders, face
            Shoot(*map, wid, shooter, victim, victim + glm::vec3(0, y, 0), t);
        }
      }
    }
    EXPECT_GT(t.hits, 0) << "some shots on " << name << " must land for the check to mean anything";
    EXPECT_GT(t.heads, 0) << "and some on the head";
    // The first reason is added to the message only if there is one, as front() on an empty vector
    // is undefined.
    EXPECT_EQ(t.rejected, 0) << t.rejected << " of " << t.hits << " honest hits refused on " << name << ", first: "
                             << (t.why.empty() ? "" : t.why.front());
    allHits += t.hits;
    ++mapsRun;
    PLC::Clear();
  }
  // This number must change together with the list of map names above.
  EXPECT_EQ(mapsRun, 7);
  EXPECT_GT(allHits, 100);
}
