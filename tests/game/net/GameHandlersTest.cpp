// What the game-server messages write that exists today, fed through the dispatcher as bytes.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "game/content/CLoader.h"
#include "game/content/Map.h"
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

namespace {

// MatchCore supplies the plc and hud used below. Checks follow Dispatch directly, with no frame
// run in between, so they see what the handler itself wrote.
struct GameHandlers : testsupport::MatchCore {};

TEST_F(GameHandlers, AuthSetsTheMatchAndQueuesTheMapPack) {
  Dispatch(gamemsg::RecvAuth{6, 1, "map7"});
  EXPECT_EQ(plc->localID, 6);
  EXPECT_EQ(Map::mapname, "map7");
  EXPECT_EQ(Map::gamemode, 1);
  EXPECT_TRUE(CLoader::loadmap);
  ASSERT_EQ(CLoader::LoadList.size(), 1u);
  EXPECT_EQ(CLoader::LoadList[0].name, "map7_" + CLoader::map_version);
}

// The message differs from the one in the test above only in its protocol byte, 244 for 245, so an
// untouched map name and load list come from that byte alone.
TEST_F(GameHandlers, WrongProtocolByteIsIgnored) {
  Dispatch(gamemsg::RecvAuth{6, 1, "map7"}, 244);
  EXPECT_EQ(Map::mapname, "");
  EXPECT_TRUE(CLoader::LoadList.empty());
}

TEST_F(GameHandlers, SkillUseOfTheLocalPlayerStartsItsCooldown) {
  plc->localID = 2;
  HUD::cooldown = 25.0f;
  engine::Time::time = 100.0f;
  // Player 3 goes first, while timeskill is still 0; after the local player's message a wrongly
  // started cooldown would be harder to tell apart.
  Dispatch(gamemsg::RecvSpecial{3, 0, 0, 0});
  EXPECT_EQ(HUD::timeskill, 0.0f) << "another player's skill";
  Dispatch(gamemsg::RecvSpecial{2, 1, 0, 0});
  // The end of the cooldown as a point in time: 100 now plus 25 of cooldown.
  EXPECT_FLOAT_EQ(HUD::timeskill, 125.0f);
}

TEST_F(GameHandlers, CaptureRoundStartAndUltimate) {
  Dispatch(gamemsg::RecvCapture{1, 0, 1});
  EXPECT_EQ(hud->pointsteam, 1);
  Dispatch(gamemsg::RecvStartRound{5, 120});
  EXPECT_EQ(Match::Current()->round.TimerPrepare, 5);
  // 120 seconds less 5 of preparation is 115, shown as 01:55, while TimerRound below keeps the
  // full 120.
  EXPECT_EQ(Match::Current()->round.sRoundTime, "01:55") << "the clock shows the round's time after the preparation";
  EXPECT_EQ(hud->TimerRound, 120);
  Dispatch(gamemsg::RecvStartRound{0, 120});
  EXPECT_EQ(Match::Current()->round.TimerPrepare, 0);
  // Hostile times: the shown time is their true difference, not a wrapped-around one.
  Dispatch(gamemsg::RecvStartRound{-2, std::numeric_limits<int32_t>::max()});
  // Subtracting -2 from the largest int32 gives a value two beyond its range, which would wrap to
  // a negative time. The text expected is that of the largest value itself.
  EXPECT_EQ(Match::Current()->round.sRoundTime, HUD::ClockText(std::numeric_limits<int32_t>::max()));
  Dispatch(gamemsg::RecvUltimate{73});
  EXPECT_EQ(Controll::timeultimate, 73);
  EXPECT_EQ(Controll::sTimeultimate, "73%");
}

TEST_F(GameHandlers, GameEndSchedulesLeavingTheMatch) {
  engine::Time::time = 10.0f;
  Dispatch(gamemsg::RecvGameEnd{300, 45, 2});
  // Leaving is set for five seconds after the message, 10 + 5, not done at once.
  EXPECT_FLOAT_EQ(HUD::tDevDropMenu, 15.0f);
}

}  // namespace
