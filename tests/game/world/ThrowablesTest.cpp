// The behaviours of thrown and placed objects in a tiny physics world: what sticks, settles and
// gets reported, by whom, and the shield's settling and folding away.
#include <gtest/gtest.h>

#include "engine/anim/Animation.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/physics/Components.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "game/core/Game.h"
#include "game/hud/HUD.h"
#include "game/net/Client.h"
#include "game/net/MessageIO.h"
#include "game/weapons/Shooter.h"
#include "game/world/Contact.h"
#include "game/world/GOP.h"
#include "game/world/Mine.h"
#include "game/world/PLC.h"
#include "game/world/Shield.h"
#include "game/world/Tomahawk.h"
#include "tests/support/TinyWorld.h"

using engine::GameObject;
using gamemsg::Out;

namespace {

// Runs the mine, contact charge, axe and shield behaviours in a small physics world and checks
// their state and the messages they send. SetUp makes player 0 local, captures outgoing messages
// in sent and stands in a body for the local player. Throw builds an object by hand and enters it
// in GOP::po, where the behaviours' owner, id and expiry are kept. Steps then advances clock and
// physics but not the pool, so removal is seen as an expiry time of zero, not as a vanished
// object. Some tests call the contact callbacks or Update directly to control the exact moment.
struct Throwables : ::testing::Test {
  std::vector<std::vector<uint8_t>> sent;
  GameObject* body = nullptr;

  void SetUp() override {
    engine::Application::SetDataPath(std::string(VOLTRANE_BIN_DIR) + "/data");
    engine::Time::Reset();
    // Starting at 10 keeps an expiry time of zero clearly in the past.
    engine::Time::time = 10.0f;
    GameObject::Create("Main")->AddComponent<Client>();
    Client::onSend = [this](std::span<const uint8_t> m) { sent.emplace_back(m.begin(), m.end()); };
    GameObject* core = GameObject::Create("Core");
    core->AddComponent<PLC>();
    core->AddComponent<GOP>();
    PLC::cs->localID = 0;
    for (int id : {0, 1}) {
      PLC::Create(id, "p", 1);
      PLC::UpdatePlayer(id, id, 0, 100, 100, {0, 4, 5, 17}, {255, 255, 255, 255});
    }
    tiny::Floor();
    body = GameObject::Create("localbody");
    body->layer = engine::PhysicsLayers::kBodies;
    // The shield test moves this body to place the owner near the shield or away from it.
    Shooter::rig.controller = body->handle();
  }
  void TearDown() override {
    game::Shutdown();
    // Roster and pool are static and outlive the fixture, so they are reset here to keep one
    // test's entries out of the next.
    PLC::ResetStatics();
    GOP::ResetStatics();
    engine::Application::SetDataPath("");
  }

  /// A thrown object of pool kind C by OWNER at POS, as the pool keeps it.
  template <class B>
  B* Throw(int c, int owner, glm::vec3 pos, int uid = 40) {
    GameObject* g = GameObject::Create("thrown");
    g->layer = engine::PhysicsLayers::kBodies;
    g->transform.localPosition = pos;
    GameObject::Create("obj", g);
    g->AddComponent<engine::BoxCollider>()->size = glm::vec3(0.2f);
    auto* rb = g->AddComponent<engine::Rigidbody>();
    rb->mass = 0.5f;
    // The collider and body are already on the object when the behaviour is added, and the tests
    // use its rb as soon as Throw returns.
    B* b = g->AddComponent<B>();
    PullObject o;
    o.c = c;
    o.go = g->handle();
    o.uid = uid;
    o.ownerid = owner;
    // An expiry far ahead means that a later zero can only come from the behaviour or the
    // detonation under test.
    o.t = engine::Time::time + 100.0f;
    GOP::po.push_back(o);
    return b;
  }
  /// The avatar of roster slot ID standing with the centre of its body box at CENTER.
  GameObject* HitBox(int id, glm::vec3 center) {
    // Spawn takes the position of the feet, and the box centre lies 0.94 above it, so a centre at
    // height 0.94 stands on the floor. The result is null when no avatar exists, which callers
    // must check.
    PLC::Spawn(id, center - glm::vec3(0, 0.94f, 0), 0.0f);
    Player* p = PLC::GetPlayer(id);
    return p && p->po && p->po->go ? p->po->go.get() : nullptr;
  }
  // The callback runs after each physics step; the shield tests use it to call Update, which
  // nothing here calls otherwise.
  void Steps(int n, const std::function<void()>& each = {}) {
    for (int i = 0; i < n; ++i) {
      engine::Time::time += 0.02f;
      engine::PhysicsWorld::Current().Step(0.02f);
      if (each) each();
    }
  }
  size_t Count(Out id) const {
    size_t n = 0;
    for (const auto& b : sent) n += b.size() >= 2 && b[1] == static_cast<uint8_t>(id);
    return n;
  }
  // Only active objects count, so entries waiting for reuse are left out.
  size_t Pooled(int c) const {
    size_t n = 0;
    for (const PullObject& o : GOP::po) n += o.c == c && o.go && o.go->activeSelf();
    return n;
  }
};

}  // namespace

TEST_F(Throwables, AMineReportsOnlyOnceItHasStoppedAndOnlyOnce) {
  Mine* m = Throw<Mine>(GOP::kMine, 0, {0, 0.5f, 0});
  // An empty collision is enough here, because the callback is called by hand and no physics step
  // changes the velocity set before it.
  engine::Collision touch;
  // Still moving while in contact: no report.
  m->rb->velocity = {0, -0.5f, 0};
  m->OnCollisionStay(touch);
  EXPECT_EQ(Count(Out::entpos), 0u);
  EXPECT_FALSE(m->rb->isKinematic);
  // The resting limit lies between the two speeds tried: 0.5 is still moving, 0.005 counts as
  // stopped.
  m->rb->velocity = {0.0f, -0.005f, 0.0f};
  m->OnCollisionStay(touch);
  EXPECT_EQ(Count(Out::entpos), 1u);
  EXPECT_TRUE(m->rb->isKinematic);
  m->OnCollisionStay(touch);
  EXPECT_EQ(Count(Out::entpos), 1u) << "once per throw, however long it lies";
  // Thrown again from the pool: it reports again.
  m->gameObject()->SetActive(false);
  // Switching the object off and on is what a reuse looks like to the behaviour, and it rearms the
  // single report. The kinematic flag is cleared by hand, as the pool is not involved.
  m->gameObject()->SetActive(true);
  m->rb->isKinematic = false;
  m->OnCollisionStay(touch);
  EXPECT_EQ(Count(Out::entpos), 2u);
}

TEST_F(Throwables, ADroppedMineFallsStraightSettlesAndIsReportedByItsThrowerOnly) {
  for (int owner : {0, 1}) {
    SCOPED_TRACE(owner);
    sent.clear();
    // The owner's id also shifts the object by 3 along x, so the second mine does not land on the
    // first.
    Mine* m = Throw<Mine>(GOP::kMine, owner, {owner * 3.0f, 1.0f, 0});
    m->rb->velocity = {2.0f, 0.0f, 0.0f};
    // 150 steps of 0.02 s give 3 s to fall, slide and come to rest.
    Steps(150);
    EXPECT_TRUE(m->rb->isKinematic);
    EXPECT_TRUE(m->updatepos);
    EXPECT_EQ(Count(Out::entpos), owner == 0 ? 1u : 0u);
    // The box is 0.2 on a side, so its centre rests 0.1 above the floor.
    EXPECT_NEAR(m->transform()->position().y, 0.1f, 0.03f) << "lying on the floor";
  }
}

TEST_F(Throwables, AContactChargeSticksEverywhereButOnlyItsThrowerReports) {
  for (int owner : {0, 1}) {
    SCOPED_TRACE(owner);
    sent.clear();
    // Decals from the previous pass stay in the pool, so the check compares against this starting
    // count.
    size_t decals = Pooled(GOP::kDecal);
    Contact* c = Throw<Contact>(GOP::kContact, owner, {owner * 3.0f, 1.0f, 0});
    EXPECT_TRUE(c->rb->continuous);
    Steps(60);
    EXPECT_TRUE(c->rb->isKinematic) << "stuck where it touched";
    EXPECT_GT(c->transform()->position().y, 0.05f);
    EXPECT_EQ(Count(Out::entpos), owner == 0 ? 1u : 0u);
    EXPECT_EQ(Pooled(GOP::kDecal), decals + (owner == 0 ? 1u : 0u));
  }
}

TEST_F(Throwables, AContactChargeStopsInAnyTriggerButReportsOnlyAPlayer) {
  GameObject* zone = tiny::Box("zone", {0, 2, 0}, {2, 1, 2});
  zone->GetComponent<engine::BoxCollider>()->isTrigger = true;
  Contact* c = Throw<Contact>(GOP::kContact, 0, {0, 3.0f, 0});
  Steps(40);
  EXPECT_TRUE(c->rb->isKinematic);
  EXPECT_GT(c->transform()->position().y, 2.0f) << "held in the zone";
  // The charge belongs to the local player, so the silence comes from what was touched and not
  // from who threw it.
  EXPECT_EQ(Count(Out::entpos), 0u);
  // A player's hit box is reported.
  GameObject* enemy = HitBox(1, {4, 2.0f, 0});
  ASSERT_TRUE(enemy);
  // A separate id keeps this charge distinct from the first one, which is still in the pool under
  // 40.
  Contact* c2 = Throw<Contact>(GOP::kContact, 0, {4, 3.5f, 0}, 41);
  Steps(40);
  EXPECT_TRUE(c2->rb->isKinematic);
  EXPECT_EQ(Count(Out::entpos), 1u);
}

TEST_F(Throwables, AnAxeReportsAPlayerHitInFlightButNotAfterAWall) {
  GameObject* enemy = HitBox(1, {0, 0.94f, 3});
  ASSERT_TRUE(enemy);
  Tomahawk* t = Throw<Tomahawk>(GOP::kTomahawk, 0, {0, 1.2f, 0});
  // Without gravity the axe keeps its height and covers the 3 units to the player in about 0.3 s,
  // well within the 0.6 s stepped.
  t->rb->useGravity = false;
  t->rb->velocity = {0, 0, 10};
  Steps(30);
  ASSERT_EQ(Count(Out::entattack), 1u);
  auto a = DecodeMessage<gamemsg::SendEntAttack>(std::span<const uint8_t>(sent.back()));
  // uid is the axe's own id, the default given by Throw, while id is the roster slot of the player
  // hit.
  EXPECT_EQ(a.uid, 40);
  EXPECT_EQ(a.id, 1);
  EXPECT_EQ(GOP::Get(t->gameObject())->t, 0.0f) << "gone at the next pool step";
  // An axe that strikes a wall first sticks there; sliding into a player afterwards does nothing.
  sent.clear();
  tiny::Box("wall", {2, 1, 2}, {0.2f, 2, 2});
  Tomahawk* t2 = Throw<Tomahawk>(GOP::kTomahawk, 0, {0, 1.0f, 2}, 41);
  t2->rb->useGravity = false;
  t2->rb->velocity = {10, 0, 0};
  Steps(20);
  EXPECT_TRUE(t2->rb->isKinematic);
  // The stuck axe no longer moves, so the touch is delivered by hand to show that it is ignored.
  t2->OnTriggerEnter(enemy->GetComponent<engine::BoxCollider>());
  EXPECT_EQ(Count(Out::entattack), 0u);
}

TEST_F(Throwables, AShieldAtTheFeetStaysAMovingBodyUntilTheOwnerStepsAway) {
  Shield* s = Throw<Shield>(GOP::kShield, 0, {0, 0.3f, 0});
  // With a half height of 0.1, raising the centre by 0.1 puts the bottom of the box at the
  // object's origin.
  s->gameObject()->GetComponent<engine::BoxCollider>()->center = {0, 0.1f, 0};  // standing on its root
  body->transform.localPosition = {0.2f, 0, 0};
  // These 1.2 s are far longer than the unfolding takes, so only the owner's nearness, 0.2 away,
  // still holds the shield back.
  Steps(60, [&] { s->Update(); });
  EXPECT_EQ(s->gameObject()->layer, engine::PhysicsLayers::kBodies);
  EXPECT_FALSE(s->rb->isKinematic);
  EXPECT_TRUE(s->updateanim) << "unfolded after a quarter second";
  body->transform.localPosition = {0.8f, 0, 0};
  // At 0.8 away two updates suffice: the layer change and the kinematic switch come together.
  Steps(2, [&] { s->Update(); });
  EXPECT_EQ(s->gameObject()->layer, engine::PhysicsLayers::kShields);
  EXPECT_TRUE(s->rb->isKinematic);
}

TEST_F(Throwables, ADetonatedShieldFoldsAwayAQuarterSecondLater) {
  Shield* s = Throw<Shield>(GOP::kShield, 0, {0, 0.3f, 0}, 77);
  Mine* m = Throw<Mine>(GOP::kMine, 1, {3, 0.3f, 0}, 78);
  GOP::recv_detonate({77, 0, 0, 0});
  EXPECT_TRUE(s->destroy);
  EXPECT_GT(GOP::Get(77)->t, 0.0f) << "not removed at once";
  EXPECT_EQ(Pooled(GOP::kExplosion), 0u) << "a shield does not explode";
  // 0.2 s is short of the quarter second and the further 0.1 s passes it. Update clears the expiry
  // time, so a shield that is not updated would stay.
  engine::Time::time += 0.2f;
  s->Update();
  EXPECT_GT(GOP::Get(77)->t, 0.0f);
  engine::Time::time += 0.1f;
  s->Update();
  EXPECT_EQ(GOP::Get(77)->t, 0.0f);
  GOP::recv_detonate({78, 3, 0.3f, 0});
  EXPECT_EQ(GOP::Get(m->gameObject())->t, 0.0f) << "a mine goes";
  EXPECT_EQ(Pooled(GOP::kExplosion), 1u) << "with an explosion";
}

TEST_F(Throwables, OnlyAPlacedShieldShowsAHealthBarAndABrokenOneBriefly) {
  Throw<Shield>(GOP::kShield, 1, {0, 0.3f, 0}, 90);
  Throw<Mine>(GOP::kMine, 1, {2, 0.3f, 0}, 91);
  // The tracked object is static HUD state, so it is emptied first; otherwise the checks for no
  // bar could see an older value.
  HUD::trEnt.reset();
  HUD::recv_enthealth({91, 40});
  EXPECT_FALSE(HUD::trEnt) << "a mine has no health bar";
  HUD::recv_enthealth({55, 40});
  EXPECT_FALSE(HUD::trEnt) << "nor an unknown object";
  HUD::recv_enthealth({90, 40});
  ASSERT_TRUE(HUD::trEnt);
  EXPECT_EQ(*HUD::trEnt, 90);
  EXPECT_FLOAT_EQ(HUD::enthp, 40.0f);
  EXPECT_FLOAT_EQ(HUD::entmaxhp, 100.0f);
  EXPECT_NEAR(HUD::drawenttime - engine::Time::time, 2.0f, 1e-4f);
  // Zero health shortens the display from 2 s to 0.5 s, replacing the later end time already set.
  HUD::recv_enthealth({90, 0});
  EXPECT_NEAR(HUD::drawenttime - engine::Time::time, 0.5f, 1e-4f) << "broken: the bar goes soon";
}
