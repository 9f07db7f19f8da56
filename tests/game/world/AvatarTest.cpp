// The avatars as the game-server messages drive them: smoothing towards received positions,
// spawns, footsteps by floor, deaths, and every value a hostile server could send.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Components.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/state/Config.h"
#include "game/core/Game.h"
#include "game/economy/GUIInv.h"
#include "game/hud/HUD.h"
#include "game/net/Client.h"
#include "game/player/Controll.h"
#include "game/player/GUIOptions.h"
#include "game/player/OrbitCamera.h"
#include "game/weapons/Shooter.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"
#include "game/world/PlayerAudio.h"
#include "tests/support/ClientDispatch.h"
#include "tests/support/NetPeer.h"
#include "tests/support/TinyWorld.h"

using testpeer::Dispatch;
using namespace gamemsg;

namespace {

// Feeds messages to the real handlers and steps the avatars by hand. Player 1 is the local player
// and player 2 the usual remote one; log lines are gathered so that refusals can be counted.
struct Avatars : ::testing::Test {
  PLC* plc = nullptr;
  std::vector<std::string> lines;
  int listener = -1;

  void SetUp() override {
    game::DefineSettings();
    engine::Time::Reset();
    // A fixed seed makes random choices the same in every run.
    engine::Random::Seed(7);
    engine::GameObject* o = engine::GameObject::Create("Core");
    plc = o->AddComponent<PLC>();
    o->AddComponent<GOP>();
    o->AddComponent<HUD>();
    o->AddComponent<GUIInv>()->PostAwake();
    Shooter::InitWeapons();
    // Messages about player 1 now count as being about the local player.
    plc->localID = 1;
    // The listener holds a pointer to this fixture, so TearDown has to remove it while the fixture
    // still lives.
    listener = engine::log::AddListener([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    engine::log::RemoveListener(listener);
    game::Shutdown();
  }

  // A described remote player 2 (blue, assault) standing at the origin facing YAW.
  Player& Remote(float yaw = 0.0f) {
    // The order matters: the introduction makes the record, the description gives it team, class,
    // weapons and an avatar, and the spawn then places that avatar.
    Dispatch(RecvPlayerInfo{2, "bot", 5});
    Dispatch(RecvPlayerUpdate{2, 1, 0, 100, 100, {0, 4, 5, 17}, {255, 255, 255, 255}});
    Dispatch(RecvSpawn{2, 0, 0, 0, yaw, 300});
    return *PLC::GetPlayer(2);
  }
  void Frame(float dt) {
    // Step and clock move together, because smoothing works from the step while timed objects go
    // by the clock.
    engine::Time::deltaTime = dt;
    engine::Time::time += dt;
    plc->Update();
  }
  static glm::vec3 Root(const Player& p) { return p.po->go->transform.position(); }
  // The avatar's heading in degrees, -180..180.
  static float Heading(const Player& p) {
    glm::vec3 f = p.po->go->transform.forward();
    // Taking x before z puts 0 at +Z and 90 at +X, the same sense as the yaw in the messages:
    // forward (1, 0, 0) gives 90.
    return glm::degrees(std::atan2(f.x, f.z));
  }
};

TEST_F(Avatars, SmoothingCoversASixthOfTheGapPerSixtiethAndArrivesAfterALongFrame) {
  Player& p = Remote();
  Dispatch(RecvPos{2, 1, 0, 0, 0, 0, KeyBase::plus_x});
  Frame(1.0f / 60.0f);
  // The share covered is ten times the frame time: 1/60 s gives 1/6 of the gap, and from 0.1 s on
  // the whole gap is closed.
  EXPECT_NEAR(p.currPos.x, 1.0f / 6.0f, 1e-5f);
  EXPECT_NEAR(Root(p).x, 1.0f / 6.0f, 1e-5f) << "the avatar is drawn where it is smoothed to";
  float last = p.currPos.x;
  for (int i = 0; i < 30; ++i) {
    Frame(1.0f / 60.0f);
    // Growth can be strict because the gap never quite closes: after 31 such frames about 0.0035
    // of the metre is left.
    EXPECT_GT(p.currPos.x, last);
    EXPECT_LE(p.currPos.x, 1.0f) << "no overshoot";
    last = p.currPos.x;
  }
  Dispatch(RecvPos{2, 4, 0, 3, 0, 0, KeyBase::plus_z});
  Frame(0.11f);
  // Compared exactly, since a full share must land on the target itself and not merely near it.
  EXPECT_EQ(p.currPos, glm::vec3(4, 0, 3)) << "a frame over 0.1 s reaches the target";
  EXPECT_EQ(Root(p), glm::vec3(4, 0, 3));
}

TEST_F(Avatars, TurnsTheShortWayRoundAndShowsNoPitch) {
  Player& p = Remote(10.0f);
  ASSERT_NEAR(Heading(p), 10.0f, 1e-3f);
  // Pitch 40 and yaw 350. From 10 the short way is 20 degrees down through 0, the long way 340 up
  // through 180.
  Dispatch(RecvPos{2, 0, 0, 0, 40, 350, 0});
  Frame(1.0f / 60.0f);
  EXPECT_NEAR(p.currRot[1], 10.0f - 20.0f / 3.0f, 1e-4f) << "a third of the 20 degrees, towards 0";
  for (int i = 0; i < 60; ++i) {
    Frame(1.0f / 60.0f);
    // Going the long way would take the heading beyond 10 at once, so this bound catches it in any
    // frame.
    EXPECT_LT(std::abs(Heading(p)), 10.001f) << "through 0, never round by 180";
  }
  EXPECT_NEAR(Heading(p), -10.0f, 1e-3f);
  EXPECT_NEAR(p.po->go->transform.up().y, 1.0f, 1e-5f) << "the body stays upright whatever the look pitch";
}

TEST_F(Avatars, ARemoteSpawnPlacesAtOnceAndRevivesTheBody) {
  // Without a ragdoll the avatar itself plays the death, so the spawn has to bring the same body
  // back.
  GUIOptions::ragdoll = 0;
  Player& p = Remote();
  // A far target: if the spawn left it in place, the frame after the spawn would start sliding the
  // avatar back towards it.
  Dispatch(RecvPos{2, 100, 0, 100, 0, 90, 0});
  Frame(1.0f / 60.0f);
  // Slot 1 of the loadout {0, 4, 5, 17} is weapon 4; the spawn later has to return to slot 0.
  Dispatch(RecvChangeWeapon{2, 1});
  EXPECT_EQ(p.currwid, 4);
  Dispatch(RecvKill{1, 2, 0, 0});
  EXPECT_EQ(p.health, 0);
  EXPECT_FALSE(p.po->bc()->enabled()) << "a dead body is not hit";
  Dispatch(RecvSpawn{2, 20, 0, -5, 180, 90});
  EXPECT_EQ(p.currPos, glm::vec3(20, 0, -5));
  EXPECT_EQ(Root(p), glm::vec3(20, 0, -5)) << "before any frame";
  // 180 and -180 are the same heading, and rounding may give either.
  EXPECT_NEAR(std::abs(Heading(p)), 180.0f, 1e-3f);
  Frame(1.0f / 60.0f);
  EXPECT_EQ(Root(p), glm::vec3(20, 0, -5)) << "nothing left to smooth";
  EXPECT_TRUE(p.po->bc()->enabled());
  EXPECT_TRUE(p.po->bchead()->enabled());
  EXPECT_EQ(p.currwid, 0) << "back with the primary in hand";
}

TEST_F(Avatars, TheLocalSpawnLeavesTheLocalAvatarToItsController) {
  Dispatch(RecvPlayerInfo{1, "me", 5});
  Dispatch(RecvPlayerUpdate{1, 0, 0, 100, 100, {0, 4, 5, 17}, {255, 255, 255, 255}});
  Player& me = *PLC::GetPlayer(1);
  // A position no message has sent. It must survive the spawn message, which for a remote player
  // would overwrite it.
  me.currPos = {3, 0, 3};
  Dispatch(RecvSpawn{1, 50, 0, 50, 0, 300});
  EXPECT_EQ(me.currPos, glm::vec3(3, 0, 3));
}

// A floor whose material is MATERIAL, with a remote player walking on it in steps of 5 cm.
struct Footsteps : Avatars {
  // Filled by Walk, which notes the distance covered whenever a new sound is waiting.
  std::vector<float> stepsAt;  // walked distance at each footstep
  void Walk(const std::string& material, float metres) {
    engine::GameObject* floor = tiny::Floor();
    auto* r = floor->AddComponent<engine::MeshRenderer>();
    auto m = std::make_shared<engine::Material>();
    m->name = material;
    r->materials = {m};
    Player& p = Remote();
    Dispatch(RecvHealth{2, 100, 0});
    engine::AudioSource* a = p.po->audio();
    ASSERT_TRUE(a);
    size_t heard = 0;
    for (float x = 0.05f; x <= metres; x += 0.05f) {
      Dispatch(RecvPos{2, x, 0, 0, 0, 90, KeyBase::plus_z});
      // A frame above 0.1 s brings the avatar all the way to each received position, so the
      // distance grows by the 5 cm walked and does not lag behind.
      Frame(0.2f);
      // Sounds only pile up in this list here, so a longer list means a new step and the index
      // used by Clip stays valid.
      if (a->pendingOneShots.size() > heard) {
        heard = a->pendingOneShots.size();
        stepsAt.push_back(p.dist);
      }
    }
  }
  std::string Clip(size_t i) const { return PLC::GetPlayer(2)->po->audio()->pendingOneShots[i].clip->name; }
};

TEST_F(Footsteps, AStepEveryTwoAndAQuarterToTwoAndAThirdMetres) {
  Walk("Map_CONcrete", 24.0f);
  // Even at the widest gap, 2.4 m with the late update, 24 m hold about ten steps; asking for nine
  // leaves room for the first one.
  ASSERT_GE(stepsAt.size(), 9u);
  for (size_t i = 1; i < stepsAt.size(); ++i) {
    float gap = stepsAt[i] - stepsAt[i - 1];
    EXPECT_GE(gap, 2.25f - 1e-3f) << "step " << i;
    // The distance grows 5 cm at a time, so a step due at 2.35 m may be noticed only at 2.40.
    EXPECT_LE(gap, 2.35f + 0.05f + 1e-3f) << "step " << i << " (one 5 cm update late at most)";
  }
  for (size_t i = 0; i < stepsAt.size(); ++i) EXPECT_NE(Clip(i).find("Concrete"), std::string::npos) << Clip(i);
}

TEST_F(Footsteps, TheFloorsMaterialNamesItsSound) {
  struct Row {
    const char* material;
    int floor;
  };
  // Letters 4 to 6 counting from 0, as the maps name their materials ("mat_GRA_grass").
  const Row rows[] = {{"xxx_GRA", PlayerAudio::kGrass},        {"mat_GRA_grass", PlayerAudio::kGrass},
                      {"map_METal_03", PlayerAudio::kMetal},   {"mat_SAN_sand", PlayerAudio::kSand},
                      {"GRAss_field", PlayerAudio::kConcrete}, {"xxxGRA", PlayerAudio::kConcrete},
                      {"road_tarmac", PlayerAudio::kConcrete}, {"xx", PlayerAudio::kConcrete}};
  // Only three letters from index 4 count: map_METal_03 gives MET, while GRAss_field gives s_f and
  // falls back to concrete. A name as short as xx must fall back too, without a read beyond its
  // end.
  for (const Row& r : rows) EXPECT_EQ(PlayerAudio::FloorOfMaterial(r.material), r.floor) << r.material;
  // The rows above test the naming rule alone; this walk shows that the floor underfoot really
  // passes its material name on.
  Walk("xxx_GRA", 5.0f);
  ASSERT_FALSE(stepsAt.empty());
  EXPECT_NE(Clip(0).find("footsteps/Grass/Grass"), std::string::npos) << Clip(0);
}

TEST_F(Footsteps, StandingOrFloatingMakesNoStep) {
  tiny::Floor();
  Player& p = Remote();
  Dispatch(RecvHealth{2, 100, 0});
  for (int i = 0; i < 50; ++i) {
    // The same position each time, so the walked distance does not grow.
    Dispatch(RecvPos{2, 0, 0, 0, 0, 0, 0});
    Frame(0.05f);
  }
  EXPECT_TRUE(p.po->audio()->pendingOneShots.empty()) << "standing";
  p.dist = 10.0f;  // far enough, but in the air
  // Place and target are set together, so smoothing has nothing to move and only the missing floor
  // can hold the step back.
  p.currPos = p.Pos = {0, 3, 0};
  Frame(0.05f);
  EXPECT_TRUE(p.po->audio()->pendingOneShots.empty()) << "no floor right below";
  EXPECT_EQ(p.tFS, 0.0f) << "the mark waits for a floor";
}

TEST_F(Avatars, TheRagdollTakesThePushOfTheKillingHitsPart) {
  GUIOptions::ragdoll = 1;
  // The floor lies well below the body, so the ground does not disturb the speeds measured after
  // one step.
  tiny::Floor(-5.0f);
  for (int hitbox : {0, 1}) {
    Remote();
    Dispatch(RecvPlayerInfo{3, "killer", 5});
    Dispatch(RecvPlayerUpdate{3, 0, 0, 100, 100, {0, 4, 5, 17}, {255, 255, 255, 255}});
    // The killer stands 10 m behind the victim on the Z axis, so a push away from it points along
    // +Z and the z speeds can be compared.
    Dispatch(RecvPos{3, 0, 0, -10, 0, 0, 0});
    Dispatch(RecvKill{3, 2, hitbox, 3});  // the sniper rifle pushes hardest
    engine::GameObject* rag = nullptr;
    // Ends with the last timed object, the ragdoll just made, or with null when there is none.
    for (const PLC::Timed& t : PLC::timed) rag = t.go.get();
    ASSERT_TRUE(rag) << "a ragdoll";
    EXPECT_FALSE(PLC::GetPlayer(2)->po->basemesh->activeSelf()) << "the avatar hides under it";
    // One short step turns the push into speeds that can be read from the bones.
    engine::PhysicsWorld::Current().Step(0.02f);
    auto speed = [&](int bone) {
      return rag->transform.Find(PlayerObject::kBonePaths[static_cast<size_t>(bone)])->gameObject->GetComponent<engine::Rigidbody>()->velocity;
    };
    glm::vec3 head = speed(PlayerObject::kHead), chest = speed(PlayerObject::kSpine);
    EXPECT_GT(hitbox ? head.z : chest.z, 1.0f) << "pushed away from the killer, hitbox " << hitbox;
    EXPECT_GT(hitbox ? head.z : chest.z, hitbox ? chest.z : head.z) << "the part hit takes the push, hitbox " << hitbox;
    // Drops the players and the ragdoll, so that the second pass starts from new ones.
    PLC::Clear();
    engine::Scene::CollectDestroyed();
  }
}

// The local player's death: its own avatar, hidden while it lives, falls where the local body
// stands (shown to play its death, or as a ragdoll) and is in the picture of the death view.
TEST_F(Avatars, TheOwnBodyFallsWhereTheLocalBodyStandsInSightOfTheDeathView) {
  for (int ragdoll : {0, 1}) {
    SCOPED_TRACE(ragdoll);
    // Each setting gets a fresh world. This call closes the SetUp before it, and the one below is
    // closed in turn by the next pass or by the test framework.
    TearDown();
    SetUp();
    GUIOptions::ragdoll = ragdoll;
    tiny::Floor();
    Remote();  // the killer, at the origin
    Dispatch(RecvPlayerInfo{1, "me", 5});
    Dispatch(RecvPlayerUpdate{1, 0, 0, 100, 100, {0, 4, 5, 17}, {255, 255, 255, 255}});
    Dispatch(RecvSpawn{1, 4, 0, 9, 0, 300});
    ASSERT_TRUE(Controll::isActive());
    const Player& me = *PLC::GetPlayer(1);
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        // Local body first, then physics, avatars and the view last, so that the camera looks at
        // where things stand in this frame.
        engine::CharacterMotor::StepAll(1.0f / 60.0f);
        engine::PhysicsWorld::Current().Step(1.0f / 60.0f);
        Frame(1.0f / 60.0f);
        Controll::oc()->Step(1.0f / 60.0f);
      }
    };
    // Half a second for the local body to settle on the floor.
    frames(30);
    EXPECT_TRUE(me.po->hiderender) << "hidden while alive";
    Dispatch(RecvKill{2, 1, 0, 0});
    ASSERT_TRUE(Controll::inDeath);
    frames(120);  // the death view backs off behind the body

    const glm::vec3 body = Controll::goControll()->transform.position();
    engine::GameObject* shown = me.po->basemesh.get();
    // Without a ragdoll the aim point is a metre above the feet; a ragdoll is measured at its
    // pelvis instead, because its parts leave the root.
    glm::vec3 root = me.po->go->transform.position(), at = root + glm::vec3(0, 1, 0);
    if (ragdoll) {
      ASSERT_EQ(PLC::timed.size(), 1u) << "the own ragdoll";
      engine::GameObject* rag = PLC::timed[0].go.get();
      ASSERT_TRUE(rag);
      EXPECT_FALSE(me.po->basemesh->activeInHierarchy()) << "the avatar hides under its ragdoll";
      engine::Transform* mesh = rag->transform.Find(PlayerObject::kBaseMesh);
      ASSERT_TRUE(mesh);
      shown = mesh->gameObject;
      root = rag->transform.position();
      at = rag->transform.Find(PlayerObject::kBonePaths[PlayerObject::kPelvis])->position();
    } else {
      EXPECT_FALSE(me.po->hiderender) << "the own avatar is shown to play its death";
    }
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->activeInHierarchy());
    // Only the ground position is compared, since a fallen body's height may differ.
    EXPECT_LT(glm::distance(glm::vec2(root.x, root.z), glm::vec2(body.x, body.z)), 0.05f) << "where the local body is";
    // In the view: on a layer the camera draws, within its field of view.
    const engine::Camera* cam = Controll::csCam();
    // The mask has one bit for each layer; a body on a layer whose bit is clear would not be
    // drawn, however well the camera points.
    EXPECT_TRUE(cam->cullingMask & (1u << shown->layer)) << "layer " << shown->layer;
    const engine::Transform& eye = Controll::goCamera()->transform;
    const glm::vec3 to = glm::normalize(at - eye.position());
    // The angle between the line to the body and the view axis. With a field of view of 60 degrees
    // it has to stay below 30.
    EXPECT_LT(glm::degrees(std::acos(glm::dot(to, eye.forward()))), cam->fieldOfView / 2.0f);
    EXPECT_FALSE(me.po->bc() && me.po->bc()->enabled()) << "a dead body is no target";
  }
}

// The server describes the local player again (a class chosen while dead, the next spawn): the new
// own avatar takes the state of the local body.
TEST_F(Avatars, ARedescribedOwnAvatarTakesTheStateOfTheLocalBody) {
  struct Case {
    bool dead;
    int ragdoll;
    bool shown;
  };
  // Alive, the own avatar is hidden. Dead without a ragdoll it is shown to play its death; dead
  // with one it stays hidden, because the ragdoll is what is seen.
  for (Case c : {Case{false, 0, false}, Case{true, 0, true}, Case{true, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "dead " << c.dead << " ragdoll " << c.ragdoll);
    TearDown();
    SetUp();
    GUIOptions::ragdoll = c.ragdoll;
    tiny::Floor();
    Remote();
    const RecvPlayerUpdate me{1, 0, 0, 100, 100, {0, 4, 5, 17}, {255, 255, 255, 255}};
    Dispatch(RecvPlayerInfo{1, "me", 5});
    Dispatch(me);
    Dispatch(RecvSpawn{1, 4, 0, 9, 0, 300});
    Frame(1.0f / 60.0f);
    if (c.dead) Dispatch(RecvKill{2, 1, 0, 0});
    // The same description again makes a new avatar, so the player is looked up only after this
    // line.
    Dispatch(me);
    const Player& p = *PLC::GetPlayer(1);
    ASSERT_TRUE(p.po);
    const glm::vec3 at = p.po->go->transform.position(), body = Controll::goControll()->transform.position();
    EXPECT_LT(glm::distance(at, body), 0.01f) << "at the local body";
    EXPECT_EQ(!p.po->hiderender, c.shown);
    EXPECT_EQ(p.po->basemesh->activeInHierarchy(), c.shown);
    // An avatar without a body box passes as well, since there is then nothing to hit.
    EXPECT_FALSE(p.po->bc() && p.po->bc()->enabled()) << "the own avatar is never a target";
  }
}

TEST_F(Avatars, RagdollsGoAfterTwentySecondsAndWithTheMatch) {
  GUIOptions::ragdoll = 1;
  Remote();
  Dispatch(RecvKill{1, 2, 0, 0});
  ASSERT_EQ(PLC::timed.size(), 1u);
  engine::ObjectHandle rag = PLC::timed[0].go;
  Frame(19.0f);
  EXPECT_TRUE(rag);
  // 19 and 1.5 make 20.5 s, just past the limit, while the check before stood just short of it.
  Frame(1.5f);
  engine::Scene::CollectDestroyed();
  EXPECT_FALSE(rag) << "gone after 20 s";
  // Alive again, so that the next kill can leave a second ragdoll for the clear to take.
  Dispatch(RecvSpawn{2, 0, 0, 0, 0, 300});
  Dispatch(RecvKill{1, 2, 0, 0});
  rag = PLC::timed.back().go;
  PLC::Clear();
  engine::Scene::CollectDestroyed();
  EXPECT_FALSE(rag) << "gone with the match";
}

TEST_F(Avatars, MuzzleKindsFollowTheWeaponTable) {
  struct Row {
    int wid;
    int kind;
  };
  const Row rows[] = {{0, PLC::kAutomatic}, {1, PLC::kSubmachinegun}, {2, PLC::kShotgun}, {3, PLC::kSniper},
                      {4, PLC::kHandgun},   {12, PLC::kSilent},       {13, PLC::kSilent}, {25, PLC::kSilent},
                      {23, PLC::kSniper},   {5, PLC::kNoMuzzle},      {17, PLC::kNoMuzzle}, {29, PLC::kNoMuzzle}};
  // Weapons 12, 13 and 25 are silent by id; the others go by class, which puts weapon 23 with the
  // sniper rifles.
  for (const Row& r : rows) EXPECT_EQ(PLC::MuzzleOf(r.wid), r.kind) << "weapon " << r.wid;
}

TEST_F(Avatars, RemoteFireDrawsATracerFromTheEyesAlongTheLook) {
  Player& p = Remote();
  Dispatch(RecvChangeWeapon{2, 0});
  Dispatch(RecvPos{2, 0, 0, 0, 0, 90, 0});
  // A full second finishes the turn to yaw 90; the tracer follows the smoothed look and would
  // otherwise leave at an angle.
  Frame(1.0f);
  Dispatch(RecvAttack{2, {}});
  ASSERT_EQ(GOP::po.size(), 1u);
  const PullObject& t = GOP::po[0];
  EXPECT_EQ(t.c, GOP::kTracer);
  EXPECT_NEAR(t.origin.y, 1.6f, 1e-4f);
  EXPECT_NEAR(t.point.x, 1.0f, 1e-4f) << "facing +X at yaw 90";
  EXPECT_EQ(t.maxdist, 128.0f) << "nothing hit";
  EXPECT_TRUE(p.resetanim);
  // Slot 3 of the loadout holds weapon 17, a knife.
  Dispatch(RecvChangeWeapon{2, 3});
  Dispatch(RecvAttack{2, {}});
  EXPECT_EQ(GOP::po.size(), 1u) << "a knife draws no tracer";
  Dispatch(RecvAttack{1, {}});
  EXPECT_EQ(GOP::po.size(), 1u) << "the local player's own fire is not replayed";
}

// Every value a server could send wrong: none crashes, writes a wrong slot or puts a
// non-number anywhere, and each is said in one log line.
TEST_F(Avatars, HostileValuesAreEachRefusedWithOneLine) {
  // With ragdolls on, every kill that is accepted adds one timed object, which the kill rows below
  // count.
  GUIOptions::ragdoll = 1;
  // Static, so that the lambdas without captures can use them.
  static constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // One wrong message, or a short run of them, and the condition that must be true after it.
  struct Row {
    const char* what;
    std::function<void()> send;
    std::function<bool()> held;  // what must hold afterwards
  };
  // Counts the records in use. Two are expected, players 2 and 3; a third would mean that a
  // refused id made one.
  auto slots = [] {
    int n = 0;
    for (const auto& s : PLC::cs->pl) n += s ? 1 : 0;
    return n;
  };
  // The rows run in order in one world and build on each other: selecting weapon 99 needs the
  // loadout of the row before it, and the kill rows expect 1, 2, 3 and then 4 ragdolls. Moving,
  // adding or dropping a row can change what later ones must expect.
  const Row rows[] = {
      {"position of player 10", [] { Dispatch(RecvPos{10, 1, 1, 1, 0, 0, 0}); }, [&] { return slots() == 2; }},
      {"introduction of player 200", [] { Dispatch(RecvPlayerInfo{200, "x", 1}); }, [&] { return slots() == 2; }},
      {"description of player 12", [] { Dispatch(RecvPlayerUpdate{12, 0, 0, 100, 100, {}, {}}); }, [&] { return slots() == 2; }},
      {"weapon 99 in a loadout", [] { Dispatch(RecvPlayerUpdate{2, 1, 0, 100, 100, {0, 99, 5, 17}, {255, 255, 255, 255}}); },
       [] { return PLC::GetPlayer(2)->po != nullptr; }},
      {"selecting weapon 99", [] { Dispatch(RecvChangeWeapon{2, 1}); }, [] { return PLC::GetPlayer(2)->currwid != 99; }},
      {"selecting slot 7", [] { Dispatch(RecvChangeWeapon{2, 7}); }, [] { return true; }},
      {"class 9", [] { Dispatch(RecvPlayerUpdate{2, 1, 9, 100, 100, {0, 4, 5, 17}, {255, 255, 255, 255}}); },
       [] { return PLC::GetPlayer(2)->classid == 0 && PLC::GetPlayer(2)->po->mesh[0]->activeSelf(); }},
      {"team 5", [] { Dispatch(RecvPlayerUpdate{2, 5, 0, 100, 100, {0, 4, 5, 17}, {255, 255, 255, 255}}); },
       [] { return PLC::GetPlayer(2)->po != nullptr; }},
      {"skin 200", [] { Dispatch(RecvPlayerUpdate{2, 1, 0, 100, 100, {0, 4, 5, 17}, {200, 255, 255, 255}}); },
       [] { return PLC::GetPlayer(2)->po != nullptr; }},
      {"position not a number", [] { Dispatch(RecvPos{2, nan, 0, 0, 0, 0, KeyBase::plus_z}); },
       [] { return PLC::GetPlayer(2)->Pos == glm::vec3(0.0f); }},
      {"heading infinite", [] { Dispatch(RecvPos{2, 1, 0, 0, 0, inf, 0}); }, [] { return PLC::GetPlayer(2)->Pos == glm::vec3(0.0f); }},
      {"spawn not a number", [] { Dispatch(RecvSpawn{2, 0, nan, 0, 0, 30}); }, [] { return PLC::GetPlayer(2)->currPos == glm::vec3(0.0f); }},
      {"attack by player 10", [] { Dispatch(RecvAttack{10, {}}); }, [] { return GOP::po.empty(); }},
      {"hit on player 15", [] { Dispatch(RecvAttack{3, {{15, 1}}}); }, [] { return true; }},
      {"kill of player 11", [] { Dispatch(RecvKill{3, 11, 0, 0}); }, [] { return PLC::timed.empty(); }},
      {"kill by weapon 77", [] { Dispatch(RecvKill{3, 2, 0, 77}); }, [] { return PLC::timed.size() == 1; }},
      {"kill by an empty slot", [] { Dispatch(RecvKill{7, 2, 1, 0}); }, [] { return PLC::timed.size() == 2; }},
      {"kill by a killer 30", [] { Dispatch(RecvKill{30, 2, 1, 0}); }, [] { return PLC::timed.size() == 3; }},
      {"suicide where it stands", [] {
         // Killer and victim stand at the same point, so the push has no direction; dividing by
         // its zero length would put a non-number into the ragdoll.
         Dispatch(RecvSpawn{2, 4, 0, 4, 0, 30});
         Dispatch(RecvKill{2, 2, 0, 0});
       }, [] { return PLC::timed.size() == 4; }},
      {"throw not a number", [] { Dispatch(RecvSpecialDrop{2, 40, 0, 1, 1, 1, nan, 0, 1, 0}); }, [] { return GOP::po.empty(); }},
      {"throw by player 11", [] { Dispatch(RecvSpecialDrop{11, 41, 0, 1, 1, 1, 0, 0, 1, 0}); }, [] { return GOP::po.empty(); }},
      {"explosion at minus infinity", [] { Dispatch(RecvDetonate{5, -inf, 0, 0}); }, [] { return GOP::po.empty(); }},
      {"effect of player 10", [] { Dispatch(RecvEffect{10, 0}); }, [] { return GOP::po.empty(); }},
      {"reload of player 99", [] { Dispatch(RecvReload{99}); }, [] { return true; }},
  };
  Remote();
  Dispatch(RecvPlayerInfo{3, "killer", 5});
  // Player 3 is a record with no avatar yet: it shoots and kills, it is never drawn.
  for (const Row& r : rows) {
    // Emptied before each row, so that only this message's lines are counted.
    lines.clear();
    r.send();
    std::vector<std::string> said;
    for (const std::string& l : lines)
      if (l.find("Builtin -") == std::string::npos && l.find("error load prefab") == std::string::npos) said.push_back(l);
    std::string all;
    for (const std::string& l : lines) all += "\n  " + l;
    // No line means a silent refusal and two mean it was reported twice; the unfiltered lines are
    // printed on failure.
    EXPECT_EQ(said.size(), 1u) << r.what << all;
    EXPECT_TRUE(r.held()) << r.what;
    // No message introduces player 1 in this test, so a record there could only come from a write
    // to the wrong slot.
    EXPECT_EQ(PLC::GetPlayer(1), nullptr) << r.what << ": the local slot is not written";
  }
  // Nothing that is not a number reached a body or the drawn scene.
  for (int i = 0; i < 10; ++i) engine::PhysicsWorld::Current().Step(0.02f);
  // The physics steps just taken carry a bad value from a body into its transform, where this loop
  // finds it.
  for (const auto& o : engine::Scene::Objects()) {
    glm::vec3 at = o->transform.position();
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << o->name;
  }
  const Player& p = *PLC::GetPlayer(2);
  // One sum is enough, because a single infinite or non-number term makes the whole sum so.
  EXPECT_TRUE(std::isfinite(p.currPos.x + p.currPos.y + p.currPos.z + p.currRot[1]));
}

}  // namespace

namespace {

TEST_F(Avatars, KeyFlagsDriveTheLocomotionBlendWithMinusWinning) {
  Player& p = Remote();
  engine::Animator* an = p.po->an();
  ASSERT_TRUE(an);
  // Set by hand, as no Frame runs here: each position message moves the blend by a share that
  // depends on this step.
  engine::Time::deltaTime = 1.0f / 60.0f;
  // Sixty updates, about a second, bring the damped blend close to its end values; a single one
  // would not.
  for (int i = 0; i < 60; ++i) Dispatch(RecvPos{2, 0, 0, 0, 0, 0, KeyBase::plus_x | KeyBase::minus_x | KeyBase::plus_z});
  EXPECT_EQ(an->GetInteger("state"), 1);
  EXPECT_LT(an->GetFloat("x"), -0.9f) << "both sideways keys: left";
  EXPECT_GT(an->GetFloat("y"), 0.9f);
  const float x = an->GetFloat("x"), y = an->GetFloat("y");
  Dispatch(RecvPos{2, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(an->GetInteger("state"), 0);
  // Compared exactly: with no key held, only the state may change and the blend must not drift
  // back to the centre.
  EXPECT_EQ(an->GetFloat("x"), x) << "standing leaves the blend as it was";
  EXPECT_EQ(an->GetFloat("y"), y);
  // Damped: one update moves part of the way only.
  Dispatch(RecvPos{2, 0, 0, 0, 0, 0, KeyBase::minus_z});
  EXPECT_GT(an->GetFloat("y"), -0.9f);
  // Together with the line above: the blend has left its old value but is still far from -1.
  EXPECT_LT(an->GetFloat("y"), y);
}

}  // namespace

namespace {

TEST_F(Avatars, HitBoxesAndBonesTellWhoAndWhere) {
  Player& p = Remote();
  struct Row {
    const char* what;
    std::function<Player*()> find;
    Player* who;
    int hitbox;
  };
  engine::GameObject* stranger = engine::GameObject::Create("crate");
  auto* box = stranger->AddComponent<engine::BoxCollider>();
  // GetPlayer takes a transform or a collider as well as an id; the casts make sure that the
  // collider form is the one tested.
  const Row rows[] = {
      {"root", [&] { return PLC::GetPlayer(&p.po->go->transform); }, &p, 0},
      {"head bone", [&] { return PLC::GetPlayer(&p.po->goHead->transform); }, &p, 1},
      {"body box", [&] { return PLC::GetPlayer(static_cast<const engine::Collider*>(p.po->bc())); }, &p, 0},
      {"head box", [&] { return PLC::GetPlayer(static_cast<const engine::Collider*>(p.po->bchead())); }, &p, 1},
      {"another object", [&] { return PLC::GetPlayer(&stranger->transform); }, nullptr, 1},
      {"another collider", [&] { return PLC::GetPlayer(static_cast<const engine::Collider*>(box)); }, nullptr, 1},
  };
  for (const Row& r : rows) {
    // The hit part is a side result kept in static state, so it is set back before each lookup or
    // an earlier row could answer for this one.
    PLC::hitbox = 0;
    EXPECT_EQ(r.find(), r.who) << r.what;
    // A failed lookup leaves 1, the same value as a head hit, so callers have to check the
    // returned player before they use the hit part.
    EXPECT_EQ(PLC::GetHitbox(), r.hitbox) << r.what;
  }
}

}  // namespace
