// The local weapon's state machine and shot trace against hit boxes in a tiny world: firing
// rules, ammunition, reloads, selection, specials and what each sends.
#include "tests/game/weapons/HandlingFixture.h"

using gamemsg::Out;
using gamemsg::SendAttack;

namespace {

// One row of the automatic fire table: the weapon, its rounds, the distance to an enemy straight
// ahead, and whether a shot is expected.
struct FireCase {
  const char* what;
  int weapon;
  int clip;
  float distance;
  bool scoped;
  bool fires;
};

}  // namespace

// Guns need a round, while knives swing with none. Unscoped, the l96 fires at 1.5 m but not at 5
// m, and the vintorez fires at 15 m but not at 17 m; scoped, both fire much farther.
TEST_F(HandlingFixture, AutomaticFireFollowsMagazineKnifeAndSniperLimits) {
  const FireCase cases[] = {
      {"rifle at an enemy", 0, 30, 10.0f, false, true},
      {"empty rifle", 0, 0, 10.0f, false, false},
      {"empty knife swings", 17, 0, 1.5f, false, true},
      {"knife at any distance swings", 18, 0, 30.0f, false, true},
      {"l96 unscoped near", 3, 10, 1.5f, false, true},
      {"l96 unscoped far", 3, 10, 5.0f, false, false},
      {"l96 scoped far", 3, 10, 60.0f, true, true},
      {"mauser unscoped far", 15, 5, 3.0f, false, false},
      {"vintorez unscoped within 16", 12, 10, 15.0f, false, true},
      {"vintorez unscoped past 16", 12, 10, 17.0f, false, false},
      {"vintorez scoped far", 12, 10, 40.0f, true, true},
  };
  for (const FireCase& c : cases) {
    SCOPED_TRACE(c.what);
    engine::GameObject* enemy = Soldier(1, 1, {0, 0, c.distance});
    Weapon& w = Hold(c.weapon);
    // Replaces the magazine Hold has just filled, so the empty rifle row really starts at 0.
    w.currclip = c.clip;
    Shooter::inZoom = Shooter::HoldZoom = c.scoped;
    sent.clear();
    Tick(0.01f);
    EXPECT_EQ(Count(Out::attack), c.fires ? 1u : 0u);
    // A shot takes one round and a refused shot takes none. A swinging knife has no round to take,
    // so its count is left unchecked.
    if (c.fires && c.weapon != 17 && c.weapon != 18) {
      EXPECT_EQ(w.currclip, c.clip - 1);
    } else if (!c.fires) {
      EXPECT_EQ(w.currclip, c.clip);
    }
    Shooter::inZoom = Shooter::HoldZoom = false;
    // The soldier must be gone before the next row, or a nearer one from an earlier row would
    // stand in the way of a farther one.
    engine::GameObject::Destroy(enemy);
    engine::Scene::CollectDestroyed();
    boxes.clear();
  }
}

TEST_F(HandlingFixture, NoAutomaticFireAtFriendsOrNothingButForcedAttacksGoOut) {
  engine::GameObject* mate = Soldier(1, 0, {0, 0, 8});
  Weapon& w = Hold(0);
  Tick(0.01f);
  EXPECT_EQ(Count(Out::attack), 0u) << "a teammate under the centre does not trigger";
  // A forced attack needs no enemy under the centre. The Tick before it fired nothing, so this is
  // the first round out of 30 and leaves 29.
  Shooter::forceattack = true;
  Tick(0.01f);
  ASSERT_EQ(Count(Out::attack), 1u);
  auto a = Sent<SendAttack>().back();
  ASSERT_EQ(a.hits.size(), 1u) << "a hit on a teammate is still reported";
  EXPECT_EQ(a.hits[0].vid, 1);
  EXPECT_EQ(w.currclip, 29);
  engine::GameObject::Destroy(mate);
  engine::Scene::CollectDestroyed();
  // Nothing in front: a forced shot still reports, with no payload at all.
  Shooter::forceattack = true;
  // Moves past the wait set by the first forced shot, which a Tick of 0.01 s alone would not
  // cover.
  engine::Time::time += 1.0f;
  sent.clear();
  Tick(0.01f);
  ASSERT_EQ(Raw(Out::attack).size(), 1u);
  // Only the 4 header bytes go out: with no hit, position and time are left out too.
  EXPECT_EQ(Raw(Out::attack)[0].size(), 4u);
}

TEST_F(HandlingFixture, AttackCarriesPositionServerTimeAndEveryPelletsHit) {
  Soldier(1, 1, {0, 0, 1.0f});
  tiny::Wall(10.0f);
  // A fixed server time shows that the message carries this value and not the game clock, which
  // stands near 100.
  Shooter::rig.serverTime = [] { return 4242; };
  body->transform.localPosition = {0, 0, 0};
  Hold(2);  // six pellets
  Tick(0.01f);
  auto attacks = Sent<SendAttack>();
  ASSERT_EQ(attacks.size(), 1u);
  EXPECT_EQ(attacks[0].time, 4242);
  EXPECT_EQ(attacks[0].pos, glm::vec3(0.0f));
  ASSERT_EQ(attacks[0].hits.size(), 6u) << "at 1 m all six pellets strike the body box";
  for (const auto& h : attacks[0].hits) {
    EXPECT_EQ(h.vid, 1);
    // The feet are at z = 1.0 and the box is 0.4 deep, so its near face is at 1.0 - 0.2 = 0.8.
    EXPECT_NEAR(h.hitpos.z, 0.8f, 0.01f) << "on the box's near face";
  }
  // On the wire: 4 header bytes, position 12, time 4, then 14 bytes a hit.
  EXPECT_EQ(Raw(Out::attack)[0].size(), 20u + 6u * 14u);
}

// A head hit takes both the right height and a line through the head box. The chest row is too
// low, and the last row passes beside the head box, so both count as body hits.
TEST_F(HandlingFixture, HeadHitsNeedTheBandAndTheHeadBox) {
  Soldier(1, 1, {0, 0, 5});
  Weapon& w = Hold(22);  // no spread
  struct Aim {
    const char* what;
    float y;  // the eye height the shot starts at
    int head;
  } aims[] = {{"chest", 1.2f, 0}, {"head box", 1.72f, 1}, {"body box above the band, past the head", 1.84f, 0}};
  for (const Aim& a : aims) {
    SCOPED_TRACE(a.what);
    // The head box reaches 0.13 m to each side and the body box 0.3 m. An offset of 0.2 m
    // therefore misses the head but still strikes the body; the head row goes back to the middle.
    cam->transform.localPosition = {0.2f, a.y, 0};
    if (a.head == 1) cam->transform.localPosition.x = 0.0f;
    sent.clear();
    // The clock gains only 0.01 s a row, so the wait from the previous shot is cleared by hand.
    Shooter::nextattack = 0.0f;
    w.currclip = 10;
    Shooter::forceattack = true;
    Tick(0.01f);
    auto attacks = Sent<SendAttack>();
    ASSERT_EQ(attacks.size(), 1u);
    ASSERT_EQ(attacks[0].hits.size(), 1u);
    EXPECT_EQ(attacks[0].hits[0].hitbox, a.head);
  }
}

// The wall reaches from z = -0.3 to 0.7 and the eye is at z = 0, inside it. The forced attack is
// still sent, but without the hit and without effects.
TEST_F(HandlingFixture, AHitWhoseWayBackIsWalledReportsNothing) {
  // The camera pokes through a wall: its ray starts inside and finds the enemy beyond, but the
  // line from the hit back to the eye meets the wall.
  tiny::Box("wall", {0, 1.6f, 0.2f}, {4, 4, 1});
  Soldier(1, 1, {0, 0, 6});
  Hold(0);
  Shooter::forceattack = true;
  Tick(0.01f);
  ASSERT_EQ(Raw(Out::attack).size(), 1u);
  EXPECT_EQ(Raw(Out::attack)[0].size(), 4u) << "no hit reported";
  EXPECT_EQ(Made(0), 0u) << "no decal";
  EXPECT_EQ(Made(8), 0u) << "no tracer";
}

TEST_F(HandlingFixture, MagazineRulesOfTheDoubleBarrelAndTheAutomaticReload) {
  Soldier(1, 1, {0, 0, 1.0f});
  Weapon& toz = Hold(21);
  // Hold refills the gun, and a full magazine here is two rounds.
  EXPECT_EQ(toz.currclip, 2);
  Tick(0.01f);
  EXPECT_EQ(toz.currclip, 0) << "both barrels go in one shot";
  EXPECT_EQ(Sent<SendAttack>().at(0).hits.size(), 6u);
  Tick(0.2f);
  EXPECT_EQ(Count(Out::attack), 1u) << "an empty gun never fires";
  // 0.3 s after the earliest next shot the reload starts by itself.
  Tick(0.3f);
  EXPECT_TRUE(Shooter::inReload);
  ASSERT_EQ(Sent<gamemsg::SendReload>().size(), 1u);
  // Type 0 is the reload that fills the whole magazine, the same value as in the reload table
  // below.
  EXPECT_EQ(Sent<gamemsg::SendReload>()[0].r, 0);
  EXPECT_NEAR(Shooter::reload_end - Shooter::reload_start, 2.5f, 1e-4f);
}

// Type 0 fills the magazine as far as the reserve allows and type 1 loads a single round. Rounds
// only move between magazine and reserve, so each row's total stays the same: 10 + 90 becomes 30 +
// 70.
struct ReloadCase {
  const char* what;
  int weapon, clip, ammo;
  int type;
  float seconds;
  int clipAfter, ammoAfter;
};

TEST_F(HandlingFixture, ReloadKindsTimesAndCounts) {
  const ReloadCase cases[] = {
      {"full from 10 with 5 left", 0, 10, 5, 0, 1.8f, 15, 0},
      {"full from 10 with plenty", 0, 10, 90, 0, 1.8f, 30, 70},
      {"mauser with rounds in: one round", 15, 3, 10, 1, 1.8f, 4, 9},
      {"mauser empty: whole magazine", 15, 0, 10, 0, 4.0f, 5, 5},
  };
  for (const ReloadCase& c : cases) {
    SCOPED_TRACE(c.what);
    Weapon& w = Hold(c.weapon);
    w.currclip = c.clip;
    w.currammo = c.ammo;
    // Reload state is static and outlasts a row, so it is cleared before the next request.
    Shooter::inReload = false;
    sent.clear();
    Shooter::StartReload();
    ASSERT_TRUE(Shooter::inReload);
    EXPECT_EQ(Shooter::ReloadType, c.type);
    EXPECT_NEAR(Shooter::reload_end - Shooter::reload_start, c.seconds, 1e-4f);
    // Stops 0.05 s before the end, at 1.75 s of 1.8 s for the rifle, to show that no round moves
    // early. The next Tick goes 0.05 s past the end, and the whole change lands at once.
    Tick(c.seconds - 0.05f);
    EXPECT_TRUE(Shooter::inReload);
    EXPECT_EQ(w.currclip, c.clip);
    Tick(0.1f);
    EXPECT_FALSE(Shooter::inReload);
    EXPECT_EQ(w.currclip, c.clipAfter);
    EXPECT_EQ(w.currammo, c.ammoAfter);
    // The text copies of the counts have to change together with the numbers.
    EXPECT_EQ(w.sCurrclip, std::to_string(c.clipAfter));
    EXPECT_EQ(w.sCurrammo, std::to_string(c.ammoAfter));
    EXPECT_EQ(Count(Out::reloadend), 1u);
  }
}

TEST_F(HandlingFixture, ReloadRequestsThatAreIgnored) {
  Weapon& w = Hold(0);
  Shooter::StartReload();
  EXPECT_FALSE(Shooter::inReload) << "a full magazine";
  // Five rounds leave room in the magazine, so the empty reserve is the only reason left to
  // refuse.
  w.currclip = 5;
  w.currammo = 0;
  Shooter::StartReload();
  EXPECT_FALSE(Shooter::inReload) << "no reserve";
  // Now there is both room and reserve, which leaves death as the only reason.
  w.currammo = 10;
  Shooter::rig.inDeath = true;
  Shooter::StartReload();
  EXPECT_FALSE(Shooter::inReload) << "dead";
  EXPECT_EQ(Count(Out::reload), 0u);
}

TEST_F(HandlingFixture, SwitchingDuringAReloadCancelsItSilently) {
  Weapon& w = Hold(0);
  w.currclip = 10;
  Shooter::StartReload();
  ASSERT_TRUE(Shooter::inReload);
  // Drops the message of the reload's start, so what is counted below comes from the switch or
  // later.
  sent.clear();
  Shooter::SelectWeapon(4);
  EXPECT_EQ(Shooter::cw, 4);
  EXPECT_FALSE(Shooter::inReload);
  // Longer than the rifle's 1.8 s reload: one that was still running would finish here, move
  // rounds and send its end message.
  Tick(3.0f);
  EXPECT_EQ(Count(Out::reloadend), 0u);
  EXPECT_EQ(w.currclip, 10);
  EXPECT_EQ(w.currammo, 90);
  auto changes = Sent<gamemsg::SendChangeWeapon>();
  ASSERT_EQ(changes.size(), 1u);
  // The message carries the slot and not the weapon id: weapon 4 is sent as 1.
  EXPECT_EQ(changes[0].val, 1) << "the slot of the pistol";
}

TEST_F(HandlingFixture, SelectionIgnoresTheWeaponInHandAndTheDead) {
  Hold(0);
  Shooter::SelectWeapon(0);
  EXPECT_EQ(Count(Out::changeweapon), 0u);
  Shooter::SwapWeapon();
  EXPECT_EQ(Shooter::cw, 4);
  Shooter::SwapWeapon();
  EXPECT_EQ(Shooter::cw, 0);
  Shooter::SelectKnife();
  EXPECT_EQ(Shooter::cw, 17);
  Shooter::rig.inDeath = true;
  Shooter::SelectWeapon(4);
  EXPECT_EQ(Shooter::cw, 17);
  // Two swaps and the knife make three messages. Choosing the weapon already in hand and choosing
  // while dead send nothing.
  EXPECT_EQ(Count(Out::changeweapon), 3u);
}

TEST_F(HandlingFixture, SpecialThrowsOnceSwitchesBackAndWaitsItsCooldownLessThePerk) {
  Hold(0);
  cam->transform.localPosition = {0, kEye, 0};
  Shooter::UseSpecial();  // the grenade: throw at 0.4 s, back at 0.75 s, cooldown 11 s
  ASSERT_EQ(Shooter::cw, 5);
  EXPECT_TRUE(Shooter::use);
  // The Ticks reach 0.3 s, 0.45 s and 0.8 s after the use, which brackets the throw at 0.4 s and
  // puts the last one past the return at 0.75 s.
  Tick(0.3f);
  EXPECT_EQ(Count(Out::specialdrop), 0u);
  Tick(0.15f);
  auto drops = Sent<gamemsg::SendSpecialDrop>();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_NEAR(drops[0].pos.y, kEye, 1e-4f);
  EXPECT_NEAR(drops[0].force.z, 1.0f, 1e-4f) << "thrown along the camera's forward";
  Tick(0.35f);
  EXPECT_EQ(Shooter::cw, 0) << "back to the rifle";
  EXPECT_FALSE(Shooter::use);
  // Still one: the return to the rifle does not throw again.
  EXPECT_EQ(Count(Out::specialdrop), 1u);
  Shooter::UseSpecial();
  EXPECT_EQ(Shooter::cw, 0) << "within the cooldown";
  // Jumps just past the end of the cooldown instead of ticking through it.
  engine::Time::time = Shooter::nextattack2 + 0.01f;
  Shooter::UseSpecial();
  EXPECT_EQ(Shooter::cw, 5);
  // Read right after the use, before any Tick, so the 11 s run from the use and not from the
  // throw.
  EXPECT_NEAR(Shooter::nextattack2 - engine::Time::time, 11.0f, 1e-3f) << "no perk bought";
}

TEST_F(HandlingFixture, TheShieldIsSetDownInFrontOfTheCamera) {
  // Puts the shield, weapon 20, where Hold's set has the grenade.
  Shooter::SetWeapon(0, 4, 20, 17, 255, 255, 255, 255);
  Shooter::SelectWeapon(0);
  Shooter::UseSpecial();
  // The shield is already down after 0.11 s, well before a grenade would leave the hand.
  Tick(0.11f);
  auto drops = Sent<gamemsg::SendSpecialDrop>();
  ASSERT_EQ(drops.size(), 1u);
  // The camera stands at z = 0 looking along +Z, so the shield lands 0.25 m ahead of it.
  EXPECT_NEAR(drops[0].pos.z, 0.25f, 1e-4f);
}

TEST_F(HandlingFixture, TheSkillAsksTheServerOnlyWhenReady) {
  HUD::timeskill = engine::Time::time + 5.0f;
  Shooter::UseSkill();
  EXPECT_EQ(Count(Out::special), 0u);
  // timeskill is the moment the skill becomes ready, and that moment itself counts: equal times
  // already send the request.
  HUD::timeskill = engine::Time::time;
  Shooter::UseSkill();
  EXPECT_EQ(Count(Out::special), 1u);
}

// A mine (kind 13) takes damage only from an enemy, and otherwise the shot reports a bolt. A
// shield (kind 22) takes damage even from its owner. The grenade gets neither message, only the
// decal.
TEST_F(HandlingFixture, ObjectHitsByKind) {
  struct Case {
    const char* what;
    int kind;
    int owner;  // 0 local, 1 enemy, 2 teammate
    bool damage, bolt;
  } cases[] = {
      {"own mine", 13, 0, false, true},   {"teammate's mine", 13, 2, false, true},
      {"enemy mine", 13, 1, true, false}, {"own shield", 22, 0, true, false},
      {"enemy shield", 22, 1, true, false}, {"enemy grenade", 12, 1, false, false},
  };
  // Owner numbers are roster indices, so both players must exist, on the teams that the rows
  // assume.
  AddPlayer(1, 1);
  AddPlayer(2, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::GameObject* o = tiny::Box("object", {0, kEye, 6}, {1, 1, 1}, 0, 0, engine::PhysicsLayers::kBodies);
    // 77 is an arbitrary uid that must come back in the damage message.
    pooled[o->id()] = {c.kind, 77, c.owner};
    Weapon& w = Hold(23);  // the crossbow
    w.currclip = 1;
    sent.clear();
    created.clear();
    // No enemy player is under the centre, so the shot has to be forced.
    Shooter::forceattack = true;
    Tick(0.01f);
    EXPECT_EQ(Count(Out::entdamage), c.damage ? 1u : 0u);
    EXPECT_EQ(Count(Out::bolt), c.bolt ? 1u : 0u);
    EXPECT_EQ(Made(0), 1u) << "a decal either way";
    if (c.damage) {
      EXPECT_EQ(Sent<gamemsg::SendEntDamage>()[0].uid, 77);
    }
    engine::GameObject::Destroy(o);
    engine::Scene::CollectDestroyed();
  }
}

TEST_F(HandlingFixture, KnifeReachesTwoMetresAndWaitsAfterAHit) {
  engine::GameObject* enemy = Soldier(1, 1, {0, 0, 1.5f});
  Weapon& knife = Hold(17);
  Tick(0.01f);
  auto a = Sent<SendAttack>();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].hits.size(), 1u);
  // The wait counts from the swing: the knife's own interval, plus 0.5 s because it struck.
  EXPECT_NEAR(Shooter::nextattack - engine::Time::time, knife.firerate + 0.5f, 1e-4f) << "a hit adds half a second";
  // The near soldier is removed so that the next swing can only find the one at 6 m.
  engine::GameObject::Destroy(enemy);
  engine::Scene::CollectDestroyed();
  Soldier(2, 1, {0, 0, 6});
  sent.clear();
  // Outlasts the longer wait that the hit has set.
  engine::Time::time += 2.0f;
  Tick(0.01f);
  a = Sent<SendAttack>();
  ASSERT_EQ(a.size(), 1u) << "an enemy under the centre at any distance swings the knife";
  EXPECT_TRUE(a[0].hits.empty()) << "but it reaches only 2 m";
  EXPECT_NEAR(Shooter::nextattack - engine::Time::time, knife.firerate, 1e-4f);
}

// A living enemy stays under the centre with a loaded rifle held just before, so silence
// afterwards comes from the death.
TEST_F(HandlingFixture, DeathTakesTheWeaponAndStopsEverything) {
  Soldier(1, 1, {0, 0, 5});
  Hold(0);
  Shooter::OnDeath();
  Shooter::rig.inDeath = true;
  // -1 stands for no weapon in hand.
  EXPECT_EQ(Shooter::cw, -1);
  Tick(0.1f);
  EXPECT_EQ(Count(Out::attack), 0u);
}

// Mode 0 gives the whole set with the primary in hand. Mode 1 leaves primary and secondary at -1
// and puts the knife in hand, while the special stays.
TEST_F(HandlingFixture, SpawnFillsTheGunsAndPutsTheModesWeaponInHand) {
  struct Case {
    int mode;
    int inHand, primary, secondary;
  } cases[] = {{0, 9, 9, 14}, {1, 18, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Map::gamemode = c.mode;
    PLC::UpdatePlayer(0, 0, 0, 100, 100, {9, 14, 6, 18}, {255, 255, 255, 255});
    // Leaves a part-used magazine, a running reload and an empty hand, so the checks pass only if
    // the spawn resets all three.
    Shooter::Get(9)->currclip = 3;
    Shooter::inReload = true;
    Shooter::cw = -1;
    PLC::Spawn(0, {0, 0, 0}, 0.0f);
    EXPECT_EQ(Shooter::cw, c.inHand);
    EXPECT_EQ(Shooter::primary, c.primary);
    EXPECT_EQ(Shooter::secondary, c.secondary);
    EXPECT_EQ(Shooter::special, 6);
    EXPECT_FALSE(Shooter::inReload);
    // Holds for both rows: weapon 9 is refilled to 30 even in mode 1, where it is not the primary.
    EXPECT_EQ(Shooter::Get(9)->currclip, 30);
    EXPECT_EQ(Shooter::Get(14)->sCurrammo, "35");
  }
  // Puts the mode back, as the last row left it at 1.
  Map::gamemode = 0;
}
