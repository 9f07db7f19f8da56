// The local weapon against the roster's own avatars: a body the client knows is dead, lying as a
// ragdoll or playing its death, is neither a target of automatic fire nor a hit in an attack,
// until it spawns again.
#include "engine/physics/PhysicsWorld.h"
#include "game/player/GUIOptions.h"
#include "tests/game/weapons/HandlingFixture.h"
#include "tests/support/ClientDispatch.h"

using gamemsg::Out;
using gamemsg::SendAttack;
using testpeer::Dispatch;

namespace {

struct DeadBodies : HandlingFixture {
  void SetUp() override {
    HandlingFixture::SetUp();
    // The game's own lookup: which roster avatar a struck collider belongs to.
    ShotTrace::targets.playerOf = ShotTrace::GameTargets().playerOf;
  }
  void TearDown() override {
    GUIOptions::ragdoll = 0;
    HandlingFixture::TearDown();
  }

  /// A remote player ID of TEAM standing at FEET facing the camera.
  Player& Remote(int id, int team, glm::vec3 feet) {
    Dispatch(gamemsg::RecvPlayerInfo{id, "bot" + std::to_string(id), 3});
    Dispatch(gamemsg::RecvPlayerUpdate{id, team, 0, 100, 100, {0, 4, 5, 17}, {255, 255, 255, 255}});
    Dispatch(gamemsg::RecvSpawn{id, feet.x, feet.y, feet.z, 180.0f, 300});
    Player& p = *PLC::GetPlayer(id);
    EXPECT_TRUE(p.po && p.po->go);
    return p;
  }

  /// Runs the roster's avatars, the physics and the weapon for one frame, the fire interval
  /// past and rounds left.
  void Frame() {
    engine::Time::deltaTime = 1.0f / 60.0f;
    PLC::cs->Update();
    engine::PhysicsWorld::Current().Step(1.0f / 60.0f);
    Shooter::nextattack = 0.0f;
    if (Weapon* w = Shooter::Get(Shooter::cw); w && w->currclip < 2) w->currclip = 2;
    Tick(1.0f / 60.0f);
  }
};

struct Case {
  const char* what;
  int ragdoll;
  bool livingBehind;
  bool redescribed;  // its class changed while it waited to respawn
};

}  // namespace

TEST_F(DeadBodies, TheDeadAreNoTargetAndShotsPassThemUntilTheySpawn) {
  const Case cases[] = {
      {"death animation, wall behind", 0, false, false},
      {"ragdoll, wall behind", 1, false, false},
      {"death animation, enemy behind", 0, true, false},
      {"ragdoll, enemy behind", 1, true, false},
      {"death animation, new class, wall behind", 0, false, true},
      {"death animation, new class, enemy behind", 0, true, true},
      {"ragdoll, new class, wall behind", 1, false, true},
      {"ragdoll, new class, enemy behind", 1, true, true},
  };
  // One case; a failed assertion ends the case and the next one still runs.
  auto run = [&](const Case& c) {
    GUIOptions::ragdoll = c.ragdoll;
    tiny::Wall(12.0f);
    Player& dead = Remote(1, 1, {0, 0, 4});
    if (c.livingBehind) Remote(2, 1, {0, 0, 8});
    Weapon& w = Hold(22);  // no spread
    sent.clear();
    Frame();
    ASSERT_EQ(Count(Out::attack), 1u) << "a living enemy under the centre is fired at";
    ASSERT_EQ(Sent<SendAttack>()[0].hits.size(), 1u);
    EXPECT_EQ(Sent<SendAttack>()[0].hits[0].vid, 1);

    Dispatch(gamemsg::RecvKill{0, 1, 0, 22});
    ASSERT_EQ(dead.health, 0);
    if (c.redescribed) {
      Frame();
      Dispatch(gamemsg::RecvPlayerUpdate{1, 1, 2, 100, 100, {0, 4, 5, 17}, {255, 255, 255, 255}});
      ASSERT_TRUE(dead.po && dead.po->go);
      EXPECT_EQ(dead.po->classid, 2);
    }
    for (int i = 0; i < 30; ++i) {  // half a second of the body falling or ragdolling
      sent.clear();
      const int clip = w.currclip;
      Frame();
      if (!c.livingBehind) {
        EXPECT_EQ(Count(Out::attack), 0u) << "no automatic fire at a dead body, frame " << i;
        EXPECT_EQ(w.currclip, clip) << "no round spent on it, frame " << i;
      } else {
        ASSERT_EQ(Count(Out::attack), 1u) << "the living enemy behind is fired at, frame " << i;
        const SendAttack a = Sent<SendAttack>()[0];
        for (const auto& h : a.hits) EXPECT_NE(h.vid, 1) << "frame " << i;
      }
    }

    // A forced attack (the touch knife button) still goes out and passes the body.
    sent.clear();
    Shooter::forceattack = true;
    Frame();
    ASSERT_EQ(Count(Out::attack), 1u);
    auto forced = Sent<SendAttack>()[0];
    if (c.livingBehind) {
      ASSERT_EQ(forced.hits.size(), 1u) << "the shot reaches the living enemy behind";
      EXPECT_EQ(forced.hits[0].vid, 2);
      EXPECT_GT(forced.hits[0].hitpos.z, 7.0f);
    } else {
      EXPECT_TRUE(forced.hits.empty()) << "the shot passes to the wall";
      EXPECT_GE(Made(0), 1u) << "and leaves its hole there";
    }

    // Spawned again, the body is a target once more.
    Dispatch(gamemsg::RecvSpawn{1, 0, 0, 4, 180.0f, 300});
    sent.clear();
    Frame();
    ASSERT_EQ(Count(Out::attack), 1u);
    ASSERT_EQ(Sent<SendAttack>()[0].hits.size(), 1u);
    EXPECT_EQ(Sent<SendAttack>()[0].hits[0].vid, 1);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run(c);
    PLC::Delete(1);
    PLC::Delete(2);
    PLC::ClearTimed();
    for (engine::GameObject* o : engine::Scene::Roots())
      if (o->name == "wall") engine::GameObject::Destroy(o);
    engine::Scene::CollectDestroyed();
    created.clear();
  }
}
