// The object pool: reuse without creating, lifetimes and tracer range, the throwables' timers and
// the server's ids, and the messages that fill it.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Components.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/state/Config.h"
#include "game/core/Game.h"
#include "game/hud/HUD.h"
#include "game/net/Client.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"
#include "tests/support/ClientDispatch.h"
#include "tests/support/NetPeer.h"

using testpeer::Dispatch;
using namespace gamemsg;

namespace {

// Drives the object pool in a small scene and checks the records it keeps in GOP::po. The pool is
// filled either directly through GOP::Create or by server messages sent through Dispatch. The
// clock moves only when a test calls Advance, so lifetimes and timers are measured in known steps.
// Records stay in creation order and an ended one keeps its slot, which is why tests address them
// as po[0] and po[1].
constexpr glm::vec4 kBlack{0, 0, 0, 1};

struct Pool : ::testing::Test {
  void SetUp() override {
    game::DefineSettings();
    engine::Time::Reset();
    // A tracer's speed varies between shots, so a fixed seed gives each test the same draws on
    // every run.
    engine::Random::Seed(3);
    engine::GameObject* o = engine::GameObject::Create("Core");
    // Player 1 is the local player throughout; the tests use player 2 as a remote one.
    o->AddComponent<PLC>()->localID = 1;
    o->AddComponent<GOP>();
    o->AddComponent<HUD>();
    // Stand-ins for the throwables' models, which come with the weapon packs: a root with its
    // model child, as the packs build them.
    auto thrown = std::make_shared<engine::ObjectTemplate>();
    thrown->name = "thrown";
    thrown->nodes.resize(2);
    thrown->nodes[0].name = "thrown";
    thrown->nodes[1].name = "obj";
    // The parent is an index into nodes, so the child hangs under the root, nodes[0].
    thrown->nodes[1].parent = 0;
    engine::ColliderDesc ball;
    ball.type = engine::ColliderDesc::Type::Sphere;
    ball.radius = 0.05f;
    thrown->nodes[0].colliders = {ball};
    // The four kinds share one template object, so changing it for one kind would change it for
    // all.
    for (int c : {GOP::kGrenade, GOP::kMine, GOP::kTomahawk, GOP::kContact}) GOP::templates[static_cast<size_t>(c)] = thrown;
  }
  void TearDown() override { game::Shutdown(); }

  // The clock moves before the step, so the pool sees the time at the end of the interval and a dt
  // that agrees with it.
  static void Advance(float dt) {
    engine::Time::time += dt;
    GOP::Step(engine::Time::time, dt);
  }
  // Starts at z = 0 and flies along +z, so the object's z is the distance it has covered.
  static void Tracer(int range) { GOP::Create(GOP::kTracer, {0, 1, 0}, {}, {0, 0, 1}, kBlack, range, 0); }
  // Counts the live objects of kind C. An ended object leaves this count but not po, so po.size()
  // alone can't tell whether anything is alive.
  static int Active(int c) {
    int n = 0;
    for (const PullObject& o : GOP::po) n += o.c == c && o.go && o.go->activeSelf() ? 1 : 0;
    return n;
  }
};

TEST_F(Pool, FreedObjectsAreReusedWithoutCreatingAny) {
  ASSERT_TRUE(GOP::templates[GOP::kTracer]) << "the built-in tracer";
  Tracer(128);
  Advance(0.1f);
  Tracer(128);  // the first still flies
  ASSERT_EQ(GOP::po.size(), 2u);
  EXPECT_EQ(GOP::Get(), nullptr) << "a new tracer is not the last reused";
  // The tracers are now 0.7 s and 0.6 s old, both past the half-second life.
  Advance(0.6f);
  EXPECT_EQ(Active(GOP::kTracer), 0) << "both expired";
  // Collected before counting, so that objects already destroyed don't drop out between the two
  // counts and hide a new one.
  engine::Scene::CollectDestroyed();
  const size_t objects = engine::Scene::Objects().size();
  Tracer(128);
  Tracer(128);
  EXPECT_EQ(GOP::po.size(), 2u);
  EXPECT_EQ(GOP::debug_reused, 2);
  EXPECT_EQ(engine::Scene::Objects().size(), objects) << "reuse creates no scene object";
  EXPECT_EQ(GOP::Get(), &GOP::po[1]);
  GOP::Create(GOP::kDecal, {0, 0, 0}, {0, 1, 0}, {}, kBlack, 0, 0);
  EXPECT_EQ(GOP::po.size(), 3u) << "another kind is not a tracer's to take";
  // The -1 matters most: a kind has to be checked before it is used as an index into templates.
  for (int unused : {1, 7, 9, 11, 24, -1}) GOP::Create(unused, {0, 0, 0}, {}, {}, kBlack, 0, 0);
  EXPECT_EQ(GOP::po.size(), 3u) << "kinds without an object";
}

// A server's flood of objects stops at the pool's size: what is alive stays, the rest is not
// built, and freed objects are reused as ever.
TEST_F(Pool, ThePoolHoldsAtMostItsSize) {
  // No time passes inside the loop, so nothing expires and the last 40 calls meet a full pool.
  for (size_t i = 0; i < GOP::kPoolSize + 40; ++i) Tracer(128);
  EXPECT_EQ(GOP::po.size(), GOP::kPoolSize);
  EXPECT_EQ(Active(GOP::kTracer), static_cast<int>(GOP::kPoolSize));
  Advance(0.6f);
  Tracer(128);
  EXPECT_EQ(Active(GOP::kTracer), 1) << "an expired one is taken again";
}

TEST_F(Pool, TracersLiveHalfASecondOrUntilTheirRange) {
  Tracer(128);  // would need 0.5 s or more at 200..249 m/s
  Tracer(20);   // stops after about 0.1 s
  float gone[2] = {0, 0};
  // 40 steps cover about 0.67 s, enough for both tracers to end.
  for (int i = 1; i <= 40; ++i) {
    Advance(1.0f / 60.0f);
    // Zero means still flying, so only the first step that finds the object inactive is recorded.
    for (int k = 0; k < 2; ++k)
      if (gone[k] == 0 && !GOP::po[static_cast<size_t>(k)].go->activeSelf()) gone[k] = engine::Time::time;
  }
  EXPECT_NEAR(gone[0], 0.5f, 1.0f / 60.0f + 1e-4f);
  // At 249 m/s 20 m take 0.08 s and at 200 m/s 0.1 s. The end is seen only on a whole step of 1/60
  // s, hence the wider bounds.
  EXPECT_GT(gone[1], 0.07f);
  EXPECT_LT(gone[1], 0.12f);
  glm::vec3 end = GOP::po[1].go->transform.position();
  EXPECT_LE(end.z, 20.0f) << "never drawn past its range";
}

// Slot 0 is first built with the A values and slot 1 with the B values. After both are killed,
// slot 0 is reused with B and must match what slot 1 was, so anything left over from A shows up.
TEST_F(Pool, AReusedObjectStandsWhereANewOneWould) {
  const glm::vec3 a{1, 2, 3}, rotA{0, 0, 1}, forceA{1, 0, 0};
  const glm::vec3 b{-4, 0.5f, 7}, rotB{0, 30, 0}, forceB{0, 0.6f, 0.8f};
  for (int c : {GOP::kDecal, GOP::kTracer, GOP::kArrow, GOP::kBurst, GOP::kGrenade, GOP::kMine, GOP::kTomahawk,
                GOP::kContact}) {
    SCOPED_TRACE(c);
    ASSERT_TRUE(GOP::templates[static_cast<size_t>(c)]);
    GOP::Clear();
    GOP::Create(c, a, rotA, forceA, kBlack, 100, 0);
    GOP::Create(c, b, rotB, forceB, kBlack, 100, 0);  // the first is alive: a new one
    ASSERT_EQ(GOP::po.size(), 2u);
    const engine::Transform& made = GOP::po[1].go->transform;
    // Copied by value, because MADE refers to a live transform and its object is about to be
    // killed.
    struct {
      glm::vec3 localPosition, localScale;
      glm::quat localRotation;
    } fresh{made.localPosition, made.localScale, made.localRotation};
    GOP::KillClass(c);
    Advance(0.01f);
    ASSERT_EQ(Active(c), 0);
    GOP::Create(c, b, rotB, forceB, kBlack, 100, 0);
    ASSERT_EQ(GOP::po.size(), 2u) << "reused";
    const engine::Transform& reused = GOP::po[0].go->transform;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(reused.localPosition[i], fresh.localPosition[i], 1e-4f);
      EXPECT_NEAR(reused.localScale[i], fresh.localScale[i], 1e-4f);
    }
    // A quaternion and its negative are the same rotation, so a dot product of 1 or -1 means
    // equal.
    EXPECT_NEAR(std::abs(glm::dot(reused.localRotation, fresh.localRotation)), 1.0f, 1e-4f);
  }
}

TEST_F(Pool, AnInfinitePositionIsPlacedAt9999AndNoNonNumberReachesTheWorld) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  Dispatch(RecvBolt{0, inf, 2, inf, 0, 90, 0});
  ASSERT_EQ(GOP::po.size(), 1u);
  EXPECT_EQ(GOP::po[0].go->transform.position(), glm::vec3(9999, 2, 9999));
  // The thrower is introduced first, so that the bad numbers are what is left to stop the drops
  // below.
  Dispatch(RecvPlayerInfo{2, "bot", 1});
  Dispatch(RecvSpecialDrop{2, 9, 0, 1, 1, 1, 0, nan, 0, 0});
  // 3e38 is itself finite, just under the float limit of about 3.4e38, so testing only the
  // incoming value would let it through.
  Dispatch(RecvSpecialDrop{2, 9, 0, 1, 1, 1, 0, 3e38f, 0, 0});  // a push that overflows
  Dispatch(RecvDetonate{9, nan, 0, 0});
  EXPECT_EQ(GOP::po.size(), 1u);
  EXPECT_EQ(engine::PhysicsWorld::Current().objectCount(), 0);
}

TEST_F(Pool, ThrowablesByServerIdAndRoundStart) {
  Dispatch(RecvPlayerInfo{1, "me", 1});
  Dispatch(RecvPlayerInfo{2, "bot", 1});
  // The order of these three messages fixes the slots: the grenade is po[0], which the checks on
  // goObj rely on.
  Dispatch(RecvSpecialDrop{2, 31, 0, 0, 1, 0, 0, 0, 1, 0});  // grenade 31
  Dispatch(RecvSpecialDrop{2, 32, 2, 0, 1, 0, 0, 0, 1, 0});  // axe 32
  Dispatch(RecvSpecialDrop{2, 33, 1, 0, 1, 0, 0, 0, 1, 0});  // mine 33
  ASSERT_EQ(GOP::po.size(), 3u);
  EXPECT_EQ(GOP::Get(31)->c, GOP::kGrenade);
  EXPECT_EQ(GOP::Get(31)->ownerid, 2);
  EXPECT_NE(GOP::Get(31)->rb(), nullptr) << "a thrown body";
  EXPECT_FALSE(GOP::po[0].goObj->activeSelf()) << "the model is hidden at first";
  Advance(0.15f);
  EXPECT_TRUE(GOP::po[0].goObj->activeSelf()) << "and shown after a tenth of a second";
  GOP::KillbyUID(32);
  GOP::KillbyUID(31);
  Advance(0.01f);
  EXPECT_EQ(Active(GOP::kTomahawk), 1) << "an axe is not taken by its id";
  EXPECT_EQ(Active(GOP::kGrenade), 0);
  Dispatch(RecvStartRound{0, 300});
  Advance(0.01f);
  EXPECT_EQ(Active(GOP::kTomahawk), 0) << "a new round clears the last round's throws";
  EXPECT_EQ(Active(GOP::kMine), 0);
  // Thrown again: the grenade's object is reused with the new id and thrower.
  Dispatch(RecvSpecialDrop{1, 40, 0, 0, 1, 0, 0, 0, 1, 0});
  EXPECT_EQ(GOP::po.size(), 3u);
  EXPECT_EQ(GOP::Get(40)->ownerid, 1);
  // status is the flag that the arming test below waits for; a new throw starts with it unset.
  EXPECT_FALSE(GOP::Get(40)->status);
}

TEST_F(Pool, OnlyTheLocalPlayersGrenadeReportsWhereItLiesAndOnce) {
  engine::GameObject::Create("Main")->AddComponent<Client>();
  std::vector<int> reports;  // the grenade ids reported
  Client::onSend = [&](std::span<const uint8_t> m) {
    // The second byte is the message's id, and bytes 4 to 7 hold the grenade id, lowest byte
    // first: 62 arrives as 62, 0, 0, 0. The size check keeps these reads inside the message.
    if (m.size() > 8 && m[1] == static_cast<uint8_t>(Out::entpos)) reports.push_back(m[4] | m[5] << 8 | m[6] << 16 | m[7] << 24);
  };
  Dispatch(RecvPlayerInfo{1, "me", 1});
  Dispatch(RecvPlayerInfo{2, "bot", 1});
  Dispatch(RecvSpecialDrop{2, 61, 0, 0, 1, 0, 0, 0, 1, 0});  // a bot's grenade
  Dispatch(RecvSpecialDrop{1, 62, 0, 3, 1, 0, 0, 0, 1, 0});  // the local player's
  // Six seconds run far past the grenade's 1.25 s timer, so a repeated report would be caught.
  for (int i = 0; i < 600; ++i) Advance(0.01f);
  EXPECT_EQ(reports, std::vector<int>{62}) << "once, and the local grenade only";
  // The callback refers to the local vector, so it is removed before that goes out of scope and
  // TearDown runs.
  Client::onSend = nullptr;
}

TEST_F(Pool, TheArmingTimersOfEachKind) {
  Dispatch(RecvPlayerInfo{2, "bot", 1});
  struct Row {
    int kind;  // of the throw message
    float armedAfter;
  };
  const Row rows[] = {{0, 1.25f}, {1, 19.5f}, {2, 2.0f}, {3, 2.0f}};
  for (const Row& r : rows) {
    // Each row starts with an empty pool, so po[0] is its own throw and id 50 can be used again.
    GOP::Clear();
    Dispatch(RecvSpecialDrop{2, 50, r.kind, 0, 1, 0, 0, 0, 1, 0});
    ASSERT_EQ(GOP::po.size(), 1u) << r.kind;
    float armed = 0;
    // 2100 steps are 21 s, beyond the longest timer of 19.5 s. If nothing arms, ARMED stays 0 and
    // the comparison fails.
    for (int i = 1; i <= 2100 && armed == 0; ++i) {
      Advance(0.01f);
      if (GOP::po[0].status) armed = static_cast<float>(i) * 0.01f;
    }
    // The tolerance is a little over one step, since arming is noticed only at the end of a step.
    EXPECT_NEAR(armed, r.armedAfter, 0.011f) << "kind " << r.kind;
  }
}

}  // namespace
