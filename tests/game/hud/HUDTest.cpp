// The HUD's entry points and the game-server messages that drive them.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "game/core/Config.h"
#include "game/core/Game.h"
#include "game/hud/HUD.h"
#include "game/net/Client.h"
#include "game/world/PLC.h"
#include "tests/support/NetPeer.h"

using testpeer::Bytes;
using testpeer::Encode;
using namespace gamemsg;

namespace {

struct HudFixture : ::testing::Test {
  PLC* plc = nullptr;
  HUD* hud = nullptr;
  void SetUp() override {
    game::DefineSettings();
    engine::Time::Reset();
    engine::GameObject* o = engine::GameObject::Create("Core");
    plc = o->AddComponent<PLC>();
    hud = o->AddComponent<HUD>();
  }
  void TearDown() override { game::Shutdown(); }
  template <class M>
  static void Dispatch(const M& m) {
    Bytes b = Encode(m);
    Client::buffer = b;
    Client::len = static_cast<int32_t>(b.size());
    Client::ProcessData();
    Client::buffer = {};
  }
  void LocalOnTeam(int team) {
    plc->localID = 0;
    PLC::Create(0, "me", 1);
    PLC::UpdatePlayer(0, team, 0, 100, 100, {}, {});
  }
};

TEST_F(HudFixture, ScoreBannerByTeamAndDecision) {
  struct Case {
    int s0, s1, steam, team;
    const char* banner;
    bool split;
  };
  const Case cases[] = {
      {1, 1, 0, 0, "ТОЧКА ЗАХВАЧЕНА", false}, {1, 1, 0, 1, "ЗАХВАТ НЕ УДАЛСЯ", false},
      {2, 1, 0, 0, "ПОБЕДА", true},          {2, 1, 0, 1, "ПОРАЖЕНИЕ", true},
      {2, 2, 1, 0, "ПОБЕДА", true},          {2, 2, 1, 1, "ПОБЕДА", true},
  };
  for (const Case& c : cases) {
    HUD::spliteffect = false;
    LocalOnTeam(c.team);
    Dispatch(RecvScore{c.s0, c.s1, c.steam});
    EXPECT_EQ(hud->scorenamemsg, c.banner) << c.s0 << ":" << c.s1 << " team " << c.team;
    EXPECT_EQ(HUD::spliteffect, c.split) << c.s0 << ":" << c.s1;
  }
  EXPECT_EQ(HUD::cScore[0], BaseColor::Red);
  EXPECT_EQ(HUD::cScore[2], BaseColor::Red) << "s0 > 1 wins the third marker";
  EXPECT_EQ(HUD::cScore[3], BaseColor::Blue);
}

TEST_F(HudFixture, CaptureProgressGivesTheLeadOfTheLocalTeam) {
  LocalOnTeam(1);
  Dispatch(RecvCapture{0, 100, 1});
  EXPECT_EQ(HUD::lead, 0);
  EXPECT_EQ(hud->sPointsProc[1], "100%");
  EXPECT_EQ(hud->pointsteam, 1);
  Dispatch(RecvCapture{50, 50, 2});
  EXPECT_EQ(HUD::lead, 2) << "a draw";
  Dispatch(RecvCapture{60, 10, 0});
  EXPECT_EQ(HUD::lead, 1);
}

TEST_F(HudFixture, DamageNumbersReuseTheOldestOfFiveSlots) {
  for (int i = 0; i < 6; ++i) {
    engine::Time::time = 10.0f + 0.1f * static_cast<float>(i);
    Dispatch(RecvDamageInfo{0, 1, 10 + i});
  }
  EXPECT_EQ(hud->dmglist[0].damage, "15") << "the sixth number takes the first one's slot";
  EXPECT_EQ(hud->dmglist[4].damage, "14");
  EXPECT_TRUE(hud->hitmark);
}

TEST_F(HudFixture, TheRoundClockCountsDownFromTheLastSetting) {
  HUD::SetTimer(60, 125);
  EXPECT_EQ(HUD::sRoundTime, "02:05") << "shown at once";
  engine::Time::time = 10.2f;
  hud->Update();
  EXPECT_EQ(HUD::sRoundTime, "00:49");
  engine::Time::time = 70.0f;
  hud->Update();
  EXPECT_EQ(HUD::sRoundTime, "00:00");
}

TEST_F(HudFixture, GameEndShowsTheResultByTeam) {
  struct Case {
    int result, team;
    const char* banner;
  };
  for (Case c : {Case{2, 0, "НИЧЬЯ"}, Case{1, 1, "ПОБЕДА"}, Case{0, 1, "ПОРАЖЕНИЕ"}}) {
    LocalOnTeam(c.team);
    Dispatch(RecvGameEnd{10, 5, c.result});
    EXPECT_EQ(hud->scorenamemsg, c.banner) << "result " << c.result << " team " << c.team;
    EXPECT_FLOAT_EQ(hud->scorenametimeend - engine::Time::time, 999.0f);
  }
}

}  // namespace
