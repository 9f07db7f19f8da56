// The class cards, the damage arrows and the loading screen.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "game/state/Config.h"
#include "game/core/Console.h"
#include "game/core/Game.h"
#include "game/gui/TEX.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDIndicator.h"
#include "game/hud/HUDLoader.h"
#include "game/hud/HUDSelect.h"
#include "game/player/Controll.h"
#include "game/player/GUIOptions.h"
#include "game/world/PLC.h"

namespace {

// Nothing here ticks the components: a test calls Update, OnGUI or OnResize on select itself and
// reads the other results from static members, which outlive a single case of a loop.
struct Overlays : ::testing::Test {
  HUDSelect* select = nullptr;
  void SetUp() override {
    game::DefineSettings();
    engine::Time::Reset();
    TEX::Init();
    engine::GameObject* o = engine::GameObject::Create("GUI");
    o->AddComponent<HUD>();
    select = o->AddComponent<HUDSelect>();
    o->AddComponent<HUDLoader>();
    o->AddComponent<Console>();
  }
  void TearDown() override { game::Shutdown(); }
  // Matches a substring anywhere in the whole log, so a line left by an earlier case still counts.
  // Clear Console::loglist before expecting that something was not logged.
  static bool Logged(const std::string& line) {
    for (const auto& l : Console::loglist)
      if (l.find(line) != std::string::npos) return true;
    return false;
  }
};

TEST_F(Overlays, NumberKeysPickAClassOnlyWhileTheCardsShow) {
  struct Case {
    engine::KeyCode key;
    int cls;
  };
  const Case cases[] = {{engine::KeyCode::Alpha1, 0}, {engine::KeyCode::Alpha2, 1}, {engine::KeyCode::Alpha3, 2},
                        {engine::KeyCode::Alpha4, 3}};
  for (const Case& c : cases) {
    // Each pick closes the cards, so every case has to open them again.
    HUDSelect::SetActive(true);
    // Starts from a free cursor, so the check for true below can only pass if the pick locked it.
    Controll::lockcursor = false;
    engine::InputInject::KeyDown(c.key);
    engine::Input::BeginFrame(0.016f);
    select->Update();
    EXPECT_TRUE(HUDSelect::show) << "the press alone picks nothing";
    // The pick comes with the release, so press and release each need a BeginFrame and an Update
    // of their own.
    engine::InputInject::KeyUp(c.key);
    engine::Input::BeginFrame(0.016f);
    select->Update();
    EXPECT_FALSE(HUDSelect::show) << c.cls;
    EXPECT_TRUE(Controll::lockcursor) << "play resumes";
    EXPECT_TRUE(Logged("changeclass " + std::to_string(c.cls)));
  }
  // The loop above left four changeclass lines, and any of them would fail the check below.
  Console::loglist.clear();
  engine::InputInject::KeyDown(engine::KeyCode::Alpha2);
  engine::Input::BeginFrame(0.016f);
  engine::InputInject::KeyUp(engine::KeyCode::Alpha2);
  engine::Input::BeginFrame(0.016f);
  select->Update();
  EXPECT_FALSE(Logged("changeclass")) << "closed cards take no number key (it selects a weapon)";
}

// The pause menu (opened by the touch menu key while the cards show) or the settings screen
// over the match: the cards neither hide its entries nor take the press meant for one, nor a
// number key; once it closes they are there again.
TEST_F(Overlays, CardsUnderThePauseMenuOrTheSettingsAreNeitherDrawnNorPressed) {
  // The card rectangles are laid out from the screen size, so it is set before OnResize; tapAndKey
  // later aims at the middle of one of them.
  engine::Screen::width = 1280;
  engine::Screen::height = 720;
  select->OnResize();
  auto pass = [&] {
    engine::GUI::BeginFrame();
    select->OnGUI();
    engine::GUI::EndFrame();
  };
  // A press and release on the second card, then a key 3, each in frames of their own.
  auto tapAndKey = [&] {
    // The card at index 1 would log "changeclass 1" and key 3 "changeclass 2", so the log tells
    // which input got through.
    const engine::Rect card = select->rClass[1];
    const float x = card.x + card.width / 2, y = card.y + card.height / 2;
    engine::InputInject::PointerDown(x, y);
    engine::Input::BeginFrame(0.016f);
    pass();
    engine::InputInject::PointerUp(x, y);
    engine::Input::BeginFrame(0.016f);
    pass();
    // The pointer is handled in OnGUI but number keys in Update, hence select->Update() here
    // instead of pass().
    engine::InputInject::KeyDown(engine::KeyCode::Alpha3);
    engine::Input::BeginFrame(0.016f);
    select->Update();
    engine::InputInject::KeyUp(engine::KeyCode::Alpha3);
    engine::Input::BeginFrame(0.016f);
    select->Update();
  };
  struct Case {
    const char* name;
    // Points at the static flag of the covering screen, so one loop body can raise and lower
    // either of them.
    bool* cover;
  };
  for (const Case& c : {Case{"pause menu", &HUD::showmenu}, Case{"settings", &GUIOptions::show}}) {
    SCOPED_TRACE(c.name);
    // The first round ends with a logged pick, which would otherwise fail the second round's check
    // that nothing was picked.
    Console::loglist.clear();
    HUDSelect::SetActive(true);
    *c.cover = true;
    pass();
    EXPECT_TRUE(engine::GUI::commands().empty()) << "nothing of the cards over the menu";
    tapAndKey();
    EXPECT_TRUE(HUDSelect::show);
    EXPECT_FALSE(Logged("changeclass"));
    *c.cover = false;
    pass();
    EXPECT_FALSE(engine::GUI::commands().empty()) << "the cards are back";
    // The same input as before, now uncovered: the tap picks class 1 and closes the cards, so key
    // 3 finds them closed.
    tapAndKey();
    EXPECT_FALSE(HUDSelect::show);
    EXPECT_TRUE(Logged("changeclass 1")) << "the card's press, once nothing covers it";
    engine::Input::Reset();
  }
}

TEST_F(Overlays, TheCardsSitSideBySideAroundTheCentre) {
  struct Case {
    int w, h;
  };
  // Two sizes share the 16:9 shape at different heights; 960 by 720 is narrower, where a row of
  // four cards is likeliest to run off the left edge.
  for (Case c : {Case{1280, 720}, Case{2560, 1440}, Case{960, 720}}) {
    engine::Screen::width = c.w;
    engine::Screen::height = c.h;
    select->OnResize();
    float left = select->rClass[0].x, right = select->rClass[3].xMax();
    EXPECT_NEAR((left + right) / 2, c.w / 2.0f, 1.0f) << c.w;
    for (size_t i = 1; i < 4; ++i) EXPECT_GT(select->rClass[i].x, select->rClass[i - 1].xMax()) << "cards apart";
    EXPECT_GE(left, 0.0f) << "on screen at " << c.w;
    EXPECT_FLOAT_EQ(select->rLabel[2].yMax(), select->rClass[2].yMax());
  }
}

TEST_F(Overlays, DamageArrowsRingOfSixteen) {
  // Arrow i goes to slot i % 16: the last one, i = 16, overwrites slot 0, slot 1 keeps its 1, and
  // count is left at 1, the next slot to write.
  for (int i = 0; i < 17; ++i) HUDIndicator::Set({static_cast<float>(i), 0, 0});
  EXPECT_EQ(HUDIndicator::pos[0].x, 16.0f) << "the seventeenth arrow takes the first slot";
  EXPECT_EQ(HUDIndicator::pos[1].x, 1.0f);
  EXPECT_EQ(HUDIndicator::count, 1);
  EXPECT_FLOAT_EQ(HUDIndicator::time[0], 2.5f);
}

TEST_F(Overlays, DamageArrowsPointTowardsTheAttacker) {
  struct Case {
    glm::vec3 forward, to;
    float angle;
  };
  // Angles are signed degrees about the vertical axis, positive to the right: facing +X, a target
  // at -Z gives 90. Height is ignored, so a target straight above leaves no horizontal direction
  // and must still give 0.
  const Case cases[] = {
      {{0, 0, 1}, {0, 0, 5}, 0},       {{0, 0, 1}, {5, 0, 0}, 90},    {{0, 0, 1}, {-5, 0, 0}, -90},
      {{0, 0, 1}, {0, 3, 5}, 0},       {{1, 0, 0}, {0, 0, -2}, 90},   {{0, 0, 1}, {0, 4, 0}, 0},  // straight above
      {{0, 0, 1}, {0, 0, 0}, 0},  // the attacker where the player stands
  };
  for (const Case& c : cases)
    EXPECT_NEAR(HUDIndicator::Angle(c.forward, c.to), c.angle, 1e-3f) << c.to.x << " " << c.to.z;
  // Straight behind may come out as 180 or -180, so only the size of the angle is compared.
  EXPECT_NEAR(std::abs(HUDIndicator::Angle({0, 0, 1}, {0, 0, -5})), 180.0f, 1e-3f) << "straight behind";
  // The first argument is the time left: from 2.5 to 2.35 the arrow shrinks from 197.5 to its base
  // size of 100, then stays there.
  EXPECT_NEAR(HUDIndicator::Size(2.5f, 100.0f), 197.5f, 1e-3f) << "large at first";
  EXPECT_FLOAT_EQ(HUDIndicator::Size(2.35f, 100.0f), 100.0f);
  EXPECT_FLOAT_EQ(HUDIndicator::Size(1.0f, 100.0f), 100.0f);
}

TEST_F(Overlays, TheLoadingScreenByMapName) {
  struct Case {
    const char* map;
    bool preview, preload;
    int hint;
  };
  // The order of the rows matters: each "null" flips hintid, 1 then 0, while the named maps leave
  // it at 0. "nosuchmap" follows "map2", so it also shows that the previous preview is dropped.
  const Case cases[] = {
      {"null", false, true, 1},  {"null", false, true, 0},  // each wait shows the other tip
      {"map2", true, false, 0},                             // a built map: its preview, no back button
      {"nosuchmap", false, false, 0},                       // no preview: only the bar and the texts
      {"../map2", false, false, 0},                         // never a path
  };
  for (const Case& c : cases) {
    HUDLoader::SetMap(c.map, "");
    EXPECT_TRUE(HUDLoader::show) << c.map;
    EXPECT_EQ(HUDLoader::preload, c.preload) << c.map;
    EXPECT_EQ(HUDLoader::hintid, c.hint) << c.map;
    // The preview column is compared for named maps only.
    if (std::string(c.map) != "null") {
      EXPECT_EQ(HUDLoader::tMap != nullptr, c.preview) << c.map;
    }
  }
  // Turned on first, so that turning it off is a real change from being in a match.
  HUD::SetActive(true);
  HUD::SetActive(false);
  EXPECT_FALSE(HUDLoader::show) << "leaving the match takes the screen away";
  EXPECT_EQ(HUDLoader::tMap, nullptr) << "and lets its map preview go";
}

}  // namespace
