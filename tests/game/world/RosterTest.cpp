// The roster as the game-server messages write it, fed through the game link's dispatch.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "game/state/Config.h"
#include "game/core/Game.h"
#include "game/hud/HUD.h"
#include "game/net/Client.h"
#include "game/player/Controll.h"
#include "game/world/PLC.h"
#include "tests/support/ClientDispatch.h"
#include "tests/support/MatchCore.h"
#include "tests/support/NetPeer.h"

using testpeer::Dispatch;
using namespace gamemsg;

namespace {

// Sends server messages through Dispatch and reads the result from the Player records in PLC, and
// from the HUD, the round and Controll where a message reaches them. Player 1 is the local player,
// and several handlers treat it differently from the rest. Most tests call Introduce first,
// because updates for an empty slot are ignored. Pointers from GetPlayer are kept across messages,
// so later messages have to write to the same record.
struct Roster : testsupport::MatchCore {
  void SetUp() override {
    MatchCore::SetUp();
    plc->localID = 1;
  }

  // Players 1 (local, team 0), 2 (team 1) and 3 (team 0), described.
  void Introduce() {
    // Only player 2 is on team 1, which makes it the one enemy of the local player.
    for (int id : {1, 2, 3}) {
      Dispatch(RecvPlayerInfo{id, "p" + std::to_string(id), 10 + id});
      Dispatch(RecvPlayerUpdate{id, id == 2 ? 1 : 0, id, 100, 110, {3, 11, 20, 25}, {255, 4, 255, 255}});
    }
  }
};

TEST_F(Roster, IntroductionsFillTheSlotsAndOutsideIdsAreIgnored) {
  Dispatch(RecvPlayerInfo{4, "ann", 7});
  const Player* p = PLC::GetPlayer(4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->playername, "ann");
  EXPECT_EQ(p->sLevel, "7");
  EXPECT_EQ(p->team, 2) << "undescribed";
  Dispatch(RecvPlayerUpdate{4, 1, 3, 150, 90, {1, 2, 3, 4}, {5, 255, 255, 6}});
  EXPECT_EQ(p->team, 1);
  EXPECT_EQ(p->classid, 3);
  EXPECT_EQ(p->maxhealth, 150);
  EXPECT_EQ(p->wid, (std::array<int, 4>{1, 2, 3, 4}));
  EXPECT_EQ(p->sid, (std::array<int, 4>{5, 255, 255, 6}));
  Dispatch(RecvChangeWeapon{4, 2});
  // The message carries a slot, not a weapon: slot 2 of {1, 2, 3, 4} holds weapon 3.
  EXPECT_EQ(p->currwid, 3);

  // 10 is the first id past the last slot.
  for (int bad : {10, 200, 255}) Dispatch(RecvPlayerInfo{bad, "x", 1});
  // Ids 5 and 6 are in range, but nobody was introduced there, and an update must not create a
  // player.
  Dispatch(RecvPlayerUpdate{5, 1, 1, 1, 1, {}, {}});
  Dispatch(RecvHealth{6, 50, 0});
  int filled = 0;
  for (const auto& slot : plc->pl) filled += slot ? 1 : 0;
  EXPECT_EQ(filled, 1) << "empty slots and ids outside 0..9 are left alone";

  Dispatch(RecvDisconnect{4});
  EXPECT_EQ(PLC::GetPlayer(4), nullptr);
}

TEST_F(Roster, PositionsKeepThePreviousTargetAndCountRemoteWalking) {
  Introduce();
  Dispatch(RecvPos{2, 1, 0, 1, 10, 90, 0});
  Dispatch(RecvPos{2, 4, 2, 5, 12, 95, KeyBase::plus_z});
  const Player* p = PLC::GetPlayer(2);
  EXPECT_EQ(p->prevPos, glm::vec3(1, 0, 1));
  EXPECT_EQ(p->Pos, glm::vec3(4, 2, 5));
  EXPECT_EQ(p->Rot, (std::array<float, 2>{12, 95}));
  // The move is 3 along x and 4 along z, which gives 5; counting the climb of 2 would give about
  // 5.39.
  EXPECT_FLOAT_EQ(p->dist, 5.0f) << "horizontal distance only";
  // This move is also 5 long, so counting it would bring the total to 10.
  Dispatch(RecvPos{2, 8, 2, 8, 12, 95, 0});
  EXPECT_FLOAT_EQ(p->dist, 5.0f) << "no direction flags, no distance";
  Dispatch(RecvPos{1, 3, 0, 4, 0, 0, KeyBase::minus_x});
  EXPECT_FLOAT_EQ(PLC::GetPlayer(1)->dist, 0.0f) << "the local player's distance is its own sender's";
}

TEST_F(Roster, HealthKillSpawnScoreAndSpeed) {
  Introduce();
  Dispatch(RecvHealth{1, 70, 20});
  EXPECT_EQ(PLC::GetPlayer(1)->health, 70);
  EXPECT_EQ(hud->sHealth, "70") << "the local player's health reaches the HUD";
  EXPECT_EQ(hud->armor, 20);
  Dispatch(RecvHealth{2, 40, 0});
  EXPECT_EQ(hud->sHealth, "70") << "another player's does not";

  Dispatch(RecvKill{1, 2, 0, 3});
  EXPECT_EQ(PLC::GetPlayer(2)->health, 0);

  // Gives player 2 another place first, so the spawn has a distance to jump.
  Dispatch(RecvPos{2, 1, 0, 1, 0, 10, 0});
  Dispatch(RecvSpawn{2, 20, 0, -5, 180, 90});
  const Player* p = PLC::GetPlayer(2);
  EXPECT_EQ(p->currPos, glm::vec3(20, 0, -5)) << "a remote spawn snaps";
  EXPECT_EQ(p->currRot[1], 180.0f);
  // The spawn's last value is the round time in seconds: 90 becomes 1 minute 30.
  EXPECT_EQ(Match::Current()->round.sRoundTime, "01:30");

  Dispatch(RecvPlayerScore{3, 1200, 9, 4, 870});
  EXPECT_EQ(PLC::GetPlayer(3)->sScore, "1200");
  EXPECT_EQ(PLC::GetPlayer(3)->sDamage, "870");

  Dispatch(RecvSetSpeed{2, 50});
  EXPECT_EQ(Controll::speed_factor, 1.0f) << "only the local player's speed counts";
  // The speed is a percentage, so 80 becomes 0.8.
  Dispatch(RecvSetSpeed{1, 80});
  EXPECT_FLOAT_EQ(Controll::speed_factor, 0.8f);
}

TEST_F(Roster, TheRadarRevealsEnemiesOfTheLocalPlayerOnly) {
  Introduce();
  // A clock that isn't zero shows that tVisible is a point in time, 50 + 4 = 54, and not a
  // duration.
  engine::Time::time = 50.0f;
  Dispatch(RecvSpecial{2, 1, 0, 0});
  EXPECT_TRUE(PLC::GetPlayer(2)->mark);
  EXPECT_TRUE(PLC::GetPlayer(2)->visible);
  EXPECT_FLOAT_EQ(PLC::GetPlayer(2)->tVisible, 54.0f);
  EXPECT_FALSE(PLC::GetPlayer(3)->mark) << "a team-mate";
  EXPECT_FALSE(PLC::GetPlayer(1)->mark) << "the local player";
}

}  // namespace
