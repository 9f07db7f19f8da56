// The scoreboard's rows, spectators, highlight and class badge; the results screen's copy of the
// roster, its rewards and its shine.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/scene/GameObject.h"
#include "game/state/Config.h"
#include "game/core/Game.h"
#include "game/gui/TEX.h"
#include "game/hud/GUIResult.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDScore.h"
#include "game/world/PLC.h"

namespace {

struct Board : ::testing::Test {
  PLC* plc = nullptr;
  HUDScore* board = nullptr;
  void SetUp() override {
    game::DefineSettings();
    engine::Time::Reset();
    TEX::Init();
    engine::GameObject* o = engine::GameObject::Create("Core");
    plc = o->AddComponent<PLC>();
    board = o->AddComponent<HUDScore>();
  }
  void TearDown() override { game::Shutdown(); }
  static void Put(int id, const std::string& name, int team, int classid = 0) {
    PLC::Create(id, name, 5);
    PLC::UpdatePlayer(id, team, classid, 100, 100, {}, {});
  }
  void Pass() {
    engine::GUI::BeginFrame();
    board->DrawScore();
    engine::GUI::EndFrame();
  }
  // The rectangle of the first text equal to TEXT; height 0 when there is none.
  static engine::Rect TextAt(const std::string& text) {
    for (const auto& c : engine::GUI::commands())
      if (c.kind == engine::DrawCommand::Kind::Text && c.text == text) return c.rect;
    return {};
  }
  static bool HasTextStarting(const std::string& part) {
    for (const auto& c : engine::GUI::commands())
      if (c.kind == engine::DrawCommand::Kind::Text && c.text.rfind(part, 0) == 0) return true;
    return false;
  }
};

TEST_F(Board, RowsFollowTheRosterWithinEachTeam) {
  Put(2, "ALPHA", 0);
  Put(7, "BRAVO", 0);
  Put(0, "CHARLIE", 1);
  Put(5, "DELTA", 9, 42);  // a team and class the board does not know: no row, nothing fails
  Pass();
  engine::Rect a = TextAt("ALPHA"), b = TextAt("BRAVO"), c = TextAt("CHARLIE");
  ASSERT_GT(a.height, 0);
  ASSERT_GT(b.height, 0);
  ASSERT_GT(c.height, 0);
  EXPECT_EQ(TextAt("DELTA").height, 0);
  const float row = 54.0f;  // a 720-pixel screen: one row is 54 pixels below the last
  EXPECT_FLOAT_EQ(b.y - a.y, row) << "index 7 is the second row of the left panel";
  EXPECT_FLOAT_EQ(c.y, a.y) << "index 0 is the first row of the right panel";
  EXPECT_GT(c.x, board->rSide[1].x);
  EXPECT_LT(a.x, board->rSide[0].xMax());
  EXPECT_FALSE(HasTextStarting(board->sSpectators)) << "no spectators, no line";
  Put(3, "ECHO", 2);
  Put(8, "FOXTROT", 2);
  Pass();
  EXPECT_GT(TextAt(board->sSpectators + " ECHO FOXTROT ").height, 0);
}

TEST_F(Board, OnlyTheLocalRowIsHighlighted) {
  Put(1, "ME", 0);
  Put(2, "YOU", 0);
  plc->localID = 1;
  Pass();
  int highlights = 0;
  const float rowWidth = board->rSide[0].width - 26.0f;
  for (const auto& c : engine::GUI::commands())
    if (c.kind == engine::DrawCommand::Kind::Texture && c.texture == TEX::tGray46 && c.rect.width == rowWidth &&
        c.rect.y > board->rSide[0].y + 13.0f)
      ++highlights;
  EXPECT_EQ(highlights, 1);
}

TEST_F(Board, TheClassBadgeAndTheLevelTakeTurns) {
  struct Case {
    float intoCycle;
    bool badge;
  };
  // A cycle starts when the badge's 2.5 s begin; the level shows for the 2.5 s after them.
  const Case cases[] = {{0.1f, true}, {1.0f, true}, {2.0f, true}, {2.6f, false}, {3.0f, false}, {4.9f, false}};
  for (const Case& c : cases) {
    float start = 10.0f, end = start + 2.5f;
    EXPECT_EQ(HUDScore::BadgeAlpha(start + c.intoCycle, end) > 0.0f, c.badge) << c.intoCycle;
  }
  EXPECT_NEAR(HUDScore::BadgeAlpha(10.125f, 12.5f), 0.5f, 1e-4f) << "fading in";
  EXPECT_NEAR(HUDScore::BadgeAlpha(12.4f, 12.5f), 0.4f, 1e-4f) << "fading out";
}

TEST_F(Board, TheResultsCopyExactlyTheRosterAtTheGameEnd) {
  EXPECT_EQ(GUIResult::sExp, "0");
  EXPECT_EQ(GUIResult::sGold, "0");
  Put(0, "ZERO", 0);
  Put(4, "FOUR", 1, 3);
  Put(9, "NINE", 2);
  PLC::SetScore(4, 700, 6, 2, 900);
  plc->localID = 4;
  GUIResult::CopyData();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(GUIResult::GetPlayer(i) != nullptr, i == 0 || i == 4 || i == 9) << i;
  EXPECT_EQ(GUIResult::GetPlayer(-1), nullptr);
  EXPECT_EQ(GUIResult::GetPlayer(10), nullptr);
  ASSERT_TRUE(GUIResult::GetPlayer(4));
  EXPECT_EQ(GUIResult::GetPlayer(4)->sScore, "700");
  EXPECT_EQ(GUIResult::GetPlayer(4)->classid, 3);
  // Once the match is released the board reads the copy while the results show.
  PLC::Clear();
  GUIResult::show = true;
  Pass();
  EXPECT_GT(TextAt("FOUR").height, 0);
  EXPECT_GT(TextAt("ZERO").height, 0);
}

TEST_F(Board, TheShineSweepsOneAndAHalfSecondsOutOfThreeAndAHalf) {
  GUIResult r;
  const float dt = 0.05f;
  int on = 0, frames = 0;
  for (float t = 1.0f; t < 1.0f + 3.5f * 4; t += dt, ++frames) {
    r.StepShine(t, dt);
    if (r.slidex > -0.75f) ++on;
  }
  EXPECT_NEAR(static_cast<float>(on) / static_cast<float>(frames), 1.5f / 3.5f, 0.03f);
}

}  // namespace
