// The HUD's entry points and the game-server messages that drive them.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "game/state/Config.h"
#include "game/core/Game.h"
#include "engine/gui/GUI.h"
#include "game/hud/HUD.h"
#include "game/player/Controll.h"
#include "game/net/Client.h"
#include "game/world/PLC.h"
#include "tests/support/ClientDispatch.h"
#include "tests/support/MatchCore.h"
#include "tests/support/NetPeer.h"

using testpeer::Bytes;
using testpeer::Dispatch;
using testpeer::Encode;
using namespace gamemsg;

namespace {

// Adds a way to put the local player on a side to the shared match fixture. Banners and the lead
// are told from the local player's point of view, so one server message gives different results
// for team 0 and team 1, and a test has to choose the team before it dispatches.
struct HudFixture : testsupport::MatchCore {
  // Makes id 0 the local player and writes its record: the given team, class 0 and a health limit
  // of 100. Loops call it once per row to change sides, so it also runs on an id that already
  // exists.
  void LocalOnTeam(int team) {
    plc->localID = 0;
    PLC::Create(0, "me", 1);
    PLC::UpdatePlayer(0, team, 0, 100, 100, {}, {});
  }
};

// While neither score is above 1 the banner depends on who scored: at 1:1 by team 0, team 0 reads
// a captured point and team 1 a failed one. With a 2 on the board the match is decided and
// spliteffect is set. The 2:2 rows give both teams the victory text although team 1 scored, so
// there the local team's own score counts.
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
    // The flag is static. Clearing it makes a true in a later row the work of that row's own
    // message and not a leftover of the row before.
    HUD::spliteffect = false;
    LocalOnTeam(c.team);
    Dispatch(RecvScore{c.s0, c.s1, c.steam});
    EXPECT_EQ(hud->scorenamemsg, c.banner) << c.s0 << ":" << c.s1 << " team " << c.team;
    EXPECT_EQ(HUD::spliteffect, c.split) << c.s0 << ":" << c.s1;
  }
  // Read after the loop, so these are the marker colours left by the last row, 2:2.
  EXPECT_EQ(Match::Current()->round.cScore[0], BaseColor::Red);
  EXPECT_EQ(Match::Current()->round.cScore[2], BaseColor::Red) << "s0 > 1 wins the third marker";
  EXPECT_EQ(Match::Current()->round.cScore[3], BaseColor::Blue);
}

// The lead is relative to the local player: 0 is ahead, 1 behind and 2 level. On team 1, 0 against
// 100 therefore gives 0, and 60 against 10 gives 1.
TEST_F(HudFixture, CaptureProgressGivesTheLeadOfTheLocalTeam) {
  LocalOnTeam(1);
  Dispatch(RecvCapture{0, 100, 1});
  EXPECT_EQ(Match::Current()->round.lead, 0);
  EXPECT_EQ(hud->sPointsProc[1], "100%");
  EXPECT_EQ(hud->pointsteam, 1);
  Dispatch(RecvCapture{50, 50, 2});
  EXPECT_EQ(Match::Current()->round.lead, 2) << "a draw";
  Dispatch(RecvCapture{60, 10, 0});
  EXPECT_EQ(Match::Current()->round.lead, 1);
}

TEST_F(HudFixture, DamageNumbersReuseTheOldestOfFiveSlots) {
  for (int i = 0; i < 6; ++i) {
    // The messages come 0.1 s apart, so one slot is clearly the oldest. Values 10 to 14 fill slots
    // 0 to 4; 15 then finds no free slot and replaces the 10 in slot 0.
    engine::Time::time = 10.0f + 0.1f * static_cast<float>(i);
    Dispatch(RecvDamageInfo{0, 1, 10 + i});
  }
  EXPECT_EQ(hud->dmglist[0].damage, "15") << "the sixth number takes the first one's slot";
  EXPECT_EQ(hud->dmglist[4].damage, "14");
  EXPECT_TRUE(hud->hitmark);
}

TEST_F(HudFixture, TheRoundClockCountsDownFromTheLastSetting) {
  // The second argument is the time shown at once, 125 s as 02:05; the first is what the clock
  // counts down from. At 10.2 s, 60 - 10.2 = 49.8 is cut to 00:49, and at 70 s the clock stays at
  // 00:00 and does not turn negative.
  HUD::SetTimer(60, 125);
  EXPECT_EQ(Match::Current()->round.sRoundTime, "02:05") << "shown at once";
  engine::Time::time = 10.2f;
  hud->Update();
  EXPECT_EQ(Match::Current()->round.sRoundTime, "00:49");
  engine::Time::time = 70.0f;
  hud->Update();
  EXPECT_EQ(Match::Current()->round.sRoundTime, "00:00");
}

// Result 2 is a draw for either side; otherwise the result is the number of the winning team and
// is compared with the local one. The banner's end lies 999 s ahead, so it does not time out like
// an ordinary score banner.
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

namespace {

// Every rectangle and colour of the HUD's last pass is a number.
void ExpectNoNaN() {
  // Infinity fails as well as NaN. The fatal assertion leaves this helper at the first bad value
  // but not the calling test, which goes on to its next row.
  for (const engine::DrawCommand& c : engine::GUI::commands()) {
    for (float v : {c.rect.x, c.rect.y, c.rect.width, c.rect.height, c.uv.width, c.color.a})
      ASSERT_FALSE(std::isnan(v) || std::isinf(v)) << "a command of kind " << static_cast<int>(c.kind);
  }
}

// Draws the HUD once without the frame loop. Afterwards GUI::commands() holds what this pass drew,
// which is what the tests search, including those that expect a text to be gone.
void Pass(HUD* hud) {
  engine::GUI::BeginFrame();
  hud->OnGUI();
  engine::GUI::EndFrame();
}

TEST_F(HudFixture, TheLocalSpawnShowsTheHudAndLeavingResetsTheMatchState) {
  LocalOnTeam(0);
  EXPECT_FALSE(HUD::show);
  PLC::Spawn(0, {1, 2, 3}, 90.0f);
  EXPECT_TRUE(HUD::show);
  // Dirties the round's state, the HUD's statics and the cursor lock, so that the checks after
  // leaving prove a reset and do not merely read values that never changed.
  Match::Current()->round.lead = 0;
  HUD::timeskill = 99.0f;
  HUD::showshield = true;
  HUD::SetEscapeMenu(true);
  EXPECT_FALSE(Controll::lockcursor) << "the menu frees the cursor";
  // Leaving ends the match and hides the HUD; the next match starts with none of it.
  Match::End();
  HUD::SetActive(false);
  Match::Begin();
  EXPECT_EQ(Match::Current()->round.lead, 2);
  EXPECT_EQ(HUD::timeskill, 0.0f);
  EXPECT_FALSE(HUD::showshield);
  EXPECT_FALSE(HUD::showmenu);
  EXPECT_TRUE(Controll::lockcursor);
}

TEST_F(HudFixture, KillAndHintTextsLastTheirTime) {
  HUD::SetActive(true);
  engine::Time::time = 3.0f;
  HUD::SetKillName("VIPER");
  HUD::SetHint("PICK A CLASS");
  EXPECT_EQ(hud->killnamemsg, "VIPER " + hud->sEliminated);
  EXPECT_FLOAT_EQ(hud->killnametime, 5.0f);
  EXPECT_FLOAT_EQ(HUD::hinttime, 7.0f);
  // No Update runs here, so the drawing pass is what takes an expired text down. The kill text
  // lasts 2 s and ends at 5.0, the hint 4 s and ends at 7.0: at 5.5 the first is gone and the
  // second remains.
  engine::Time::time = 4.0f;
  Pass(hud);
  EXPECT_TRUE(hud->drawkillname && HUD::showhint);
  engine::Time::time = 5.5f;
  Pass(hud);
  EXPECT_FALSE(hud->drawkillname);
  EXPECT_TRUE(HUD::showhint);
  engine::Time::time = 7.5f;
  Pass(hud);
  EXPECT_FALSE(HUD::showhint);
}

TEST_F(HudFixture, HostileRecordsDrawNoNaN) {
  struct Case {
    int maxhealth, health, classid, weapon;
    float cooldown;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 30},       // not yet described: no health limit
      {100, 50, 9, 0, 30},    // a class id outside the table
      {100, 50, -1, 99, 0},   // a weapon id outside the table, no cooldown
      {100, 500, 2, -4, -1},
  };
  for (const Case& c : cases) {
    plc->localID = 0;
    PLC::Create(0, "me", 1);
    PLC::UpdatePlayer(0, 0, c.classid, c.maxhealth, 100, {c.weapon, 0, 0, 0}, {});
    // Selects slot 0, which holds the row's weapon id, so that the pass has to look up an id such
    // as 99 or -4.
    PLC::SelectWeapon(0, 0);
    HUD::SetActive(true);
    PLC::Health(0, c.health, 10);
    HUD::cooldown = c.cooldown;
    // Gives the pass a running timer, a fade and a damage mark to draw on top of the odd record,
    // so their arithmetic is checked with the same rows.
    HUD::timeskill = engine::Time::time + 5.0f;
    HUD::SetFade({0, 0, 0, 1}, 0.0f, 0.9f);
    HUD::SetDamage(0, 12);
    Pass(hud);
    SCOPED_TRACE(testing::Message() << c.maxhealth << " " << c.classid << " " << c.weapon);
    ExpectNoNaN();
    // Without this an empty command list would satisfy the NaN check with nothing checked.
    EXPECT_FALSE(engine::GUI::commands().empty());
  }
}

TEST_F(HudFixture, ThePreparationMayStartBeforeAnySpawn) {
  // The clock reads 01:00, the 65 s of the message less the 5 s of preparation.
  Dispatch(RecvStartRound{5, 65});
  EXPECT_EQ(Match::Current()->round.TimerPrepare, 5);
  EXPECT_EQ(Match::Current()->round.sRoundTime, "01:00");
  Pass(hud);  // not shown yet: nothing to draw, nothing fails
  EXPECT_TRUE(engine::GUI::commands().empty());
}

// The respawn countdown runs for the server's respawn time, which the protocol never states: it
// is read off a death and the same player's next spawn within a round, in real time.
TEST_F(HudFixture, TheRespawnTimeIsTheLastDeathToSpawnSeenInARound) {
  // One event at a moment of the test's clock, and the respawn time expected straight after it.
  // The id is not used by Round and Leave.
  struct Step {
    enum { Kill, Spawn, Round, Leave } what;
    float at;
    int id;
    float expected;  // respawnSeconds afterwards
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // 5 is the value before a pair has been seen. 12.02 - 10 is expected as 2.0, so a delay is not
  // kept to the hundredth. In the last row 2.3 holds while four pairs of 2 s follow it, and the
  // sixth pair pushes it out of the five remembered, leaving 2.0.
  const Case cases[] = {
      {"a kill and the respawn 2 s later", {{Step::Kill, 10, 3, 5}, {Step::Spawn, 12.02f, 3, 2.0f}}},
      {"each pair in turn", {{Step::Kill, 1, 1, 5}, {Step::Spawn, 4, 1, 3}, {Step::Kill, 5, 2, 3}, {Step::Spawn, 12.5f, 2, 7.5f}}},
      {"another player's spawn says nothing", {{Step::Kill, 10, 3, 5}, {Step::Spawn, 11, 4, 5}, {Step::Spawn, 13, 3, 3}}},
      {"a spawn without a death (the first one)", {{Step::Spawn, 30, 2, 5}}},
      {"a new round puts everybody back", {{Step::Kill, 10, 3, 5}, {Step::Round, 11, 0, 5}, {Step::Spawn, 11.5f, 3, 5}}},
      {"a minute's absence is no respawn delay", {{Step::Kill, 10, 3, 5}, {Step::Spawn, 75, 3, 5}}},
      {"a new match starts from the default", {{Step::Kill, 10, 3, 5}, {Step::Spawn, 11, 3, 1}, {Step::Leave, 12, 0, 5}}},
      {"one pair counts once", {{Step::Kill, 10, 3, 5}, {Step::Spawn, 12, 3, 2}, {Step::Spawn, 20, 3, 2}}},
      // A message read a frame late shortens what is seen: the longest of the last five counts.
      {"the longest of the last five",
       {{Step::Kill, 0, 1, 5},    {Step::Spawn, 2.3f, 1, 2.3f}, {Step::Kill, 3, 1, 2.3f},  {Step::Spawn, 5, 1, 2.3f},
        {Step::Kill, 6, 1, 2.3f}, {Step::Spawn, 8, 1, 2.3f},    {Step::Kill, 9, 1, 2.3f},  {Step::Spawn, 11, 1, 2.3f},
        {Step::Kill, 12, 1, 2.3f}, {Step::Spawn, 14, 1, 2.3f},  {Step::Kill, 15, 1, 2.3f}, {Step::Spawn, 17, 1, 2.0f}}},
  };
  // Game time that fell behind over stalled frames does not shorten it.
  {
    HUD::ResetStatics();
    hud = engine::GameObject::Create("HUD")->AddComponent<HUD>();
    Match::Begin();
    PLC::Create(3, "P3", 1);
    // The two clocks start equal and then part: game time moves 2.5 s and real time 3.0 s. The
    // expected 3.0 can only come from the real one.
    engine::Time::time = 10.0f;
    engine::Time::realtimeSinceStartup = 10.0f;
    Dispatch(RecvKill{0, 3, 0, 0});
    engine::Time::time = 12.5f;
    engine::Time::realtimeSinceStartup = 13.0f;
    Dispatch(RecvSpawn{3, 1, 0, 1, 0, 100});
    EXPECT_FLOAT_EQ(Match::Current()->round.respawnSeconds, 3.0f);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds the statics, the HUD and the match for each row; a delay learned in the row before
    // would otherwise replace the 5 that the first steps expect.
    HUD::ResetStatics();
    hud = engine::GameObject::Create("HUD")->AddComponent<HUD>();
    Match::Begin();
    for (int i = 0; i < 5; ++i) {
      PLC::Create(i, "P" + std::to_string(i), 1);
      PLC::UpdatePlayer(i, i % 2, 0, 100, 100, {}, {});
    }
    for (const Step& st : c.steps) {
      engine::Time::time = engine::Time::realtimeSinceStartup = st.at;
      switch (st.what) {
        // The second field of the kill is the player who died, the first field of the spawn the
        // one who returns. The two are paired by that id.
        case Step::Kill: Dispatch(RecvKill{0, st.id, 0, 0}); break;
        case Step::Spawn: Dispatch(RecvSpawn{st.id, 1, 0, 1, 0, 100}); break;
        case Step::Round: Dispatch(RecvStartRound{0, 100}); break;
        case Step::Leave:
          Match::End();
          HUD::SetActive(false);
          Match::Begin();
          break;
      }
      EXPECT_FLOAT_EQ(Match::Current()->round.respawnSeconds, st.expected) << "at " << st.at;
    }
  }
}

TEST_F(HudFixture, TheDeathScreenCountsDownTheServersRespawnTime) {
  LocalOnTeam(0);
  HUD::SetActive(true);
  // Set before health falls to 0, since the death at 20.0 starts a countdown to 22.0. At 20.5 that
  // leaves 1.5.
  Match::Current()->round.respawnSeconds = 2.0f;
  engine::Time::time = 20.0f;
  HUD::SetHealth(0, 0);
  // Draws a pass and returns the first text that begins with the waiting label, or an empty string
  // when the countdown is not drawn.
  auto countdown = [&]() -> std::string {
    Pass(hud);
    for (const engine::DrawCommand& c : engine::GUI::commands())
      if (c.kind == engine::DrawCommand::Kind::Text && c.text.rfind(hud->sRespawnWaiting, 0) == 0) return c.text;
    return "";
  };
  engine::Time::time = 20.5f;
  EXPECT_EQ(countdown(), hud->sRespawnWaiting + " 1.5");
  engine::Time::time = 22.1f;
  EXPECT_EQ(countdown(), "") << "over after 2 s, not 5";
}

// The round-start and match-end sounds play once on the camera's source; before the first spawn
// there is no camera and the round start is silent rather than failing.
TEST_F(HudFixture, RoundStartAndMatchEndSoundOnTheCamera) {
  hud->LoadEnd();
  ASSERT_TRUE(hud->sStartRound);
  ASSERT_TRUE(hud->sEndGame);
  Dispatch(RecvStartRound{5, 65});
  EXPECT_EQ(Match::Current()->round.TimerPrepare, 5);
  Controll::CreateControllNew();
  engine::AudioSource* src = Controll::goCamera()->GetComponent<engine::AudioSource>();
  ASSERT_TRUE(src);
  // Nothing in this test plays the queue out, so its size counts the sounds started since the
  // camera was made.
  Dispatch(RecvStartRound{5, 65});
  ASSERT_EQ(src->pendingOneShots.size(), 1u);
  EXPECT_EQ(src->pendingOneShots[0].clip, hud->sStartRound);
  Dispatch(RecvStartRound{0, 60});
  EXPECT_EQ(src->pendingOneShots.size(), 1u) << "the live start after the preparation is not a second sting";
  LocalOnTeam(0);
  Dispatch(RecvScore{1, 0, 0});
  EXPECT_EQ(src->pendingOneShots.size(), 1u) << "a round won is not the match";
  Dispatch(RecvScore{2, 0, 0});
  ASSERT_EQ(src->pendingOneShots.size(), 2u);
  EXPECT_EQ(src->pendingOneShots[1].clip, hud->sEndGame);
}

// F12 (and F11) switch full screen on release, over the menus as over a match.
TEST_F(HudFixture, F12SwitchesFullScreenOnRelease) {
  engine::Input::Reset();
  for (bool inMatch : {false, true}) {
    HUD::show = inMatch;
    engine::Screen::fullScreen = false;
    for (engine::KeyCode k : {engine::KeyCode::F12, engine::KeyCode::F11}) {
      // Read again for each key because the switch is a toggle: F12 turns full screen on and F11,
      // coming next, turns it off.
      const bool before = engine::Screen::fullScreen;
      engine::Input::QueueKey(k, true);
      engine::Input::BeginFrame(0.016f);
      hud->Update();
      EXPECT_EQ(engine::Screen::fullScreen, before) << "not on the press";
      engine::Input::QueueKey(k, false);
      engine::Input::BeginFrame(0.016f);
      hud->Update();
      EXPECT_NE(engine::Screen::fullScreen, before);
    }
  }
  // Screen and input state are static and would otherwise reach the next test.
  engine::Screen::fullScreen = false;
  engine::Input::Reset();
}

}  // namespace
