// Name tags over the other players: who the sight pass lets show (rays through a small world of
// boxes), when it asks again, the radar mark, and what the GUI pass draws for them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/render/Components.h"
#include "engine/scene/GameObject.h"
#include "game/state/Config.h"
#include "game/core/Game.h"
#include "game/content/Map.h"
#include "game/economy/GUIInv.h"
#include "game/economy/WeaponInv.h"
#include "engine/input/Input.h"
#include "game/player/ControllTouch.h"
#include "game/gui/GUIM.h"
#include "game/gui/TEX.h"
#include "game/hud/HUD.h"
#include "game/player/Controll.h"
#include "game/weapons/Shooter.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"
#include "game/world/PlayerObject.h"
#include "tests/support/TinyWorld.h"

namespace {

constexpr int kEnemy = 2, kMate = 3;

struct Sight : ::testing::Test {
  HUD* hud = nullptr;
  engine::GameObject* wall = nullptr;

  void SetUp() override {
    game::DefineSettings();
    TEX::Init();
    engine::Time::Reset();
    engine::Time::time = 10.0f;
    engine::Screen::width = 1280;
    engine::Screen::height = 720;
    engine::GameObject* o = engine::GameObject::Create("Core");
    PLC* plc = o->AddComponent<PLC>();
    o->AddComponent<GOP>();
    hud = o->AddComponent<HUD>();
    o->AddComponent<GUIInv>()->PostAwake();
    Shooter::InitWeapons();
    hud->LoadEnd();
    hud->OnResize();
    plc->localID = 0;
    Describe(0, "me", 0, {0, 0, 0});
    Controll::CreateControllNew();
    // The local body at the origin, its camera at eye height looking along +Z.
    Controll::goControll()->transform.SetPosition({0, 0, 0});
    engine::Camera::main->transform()->SetPosition({0, 1.6f, 0});
    engine::Camera::main->transform()->SetLocalEulerAngles({0, 0, 0});
    Describe(kEnemy, "VIPER", 1, {0, 0, 10});
    Describe(kMate, "NOVA", 0, {3, 0, 10});
    HUD::SetActive(true);
  }
  void TearDown() override { game::Shutdown(); }

  static void Describe(int id, const char* name, int team, glm::vec3 at, int maxhealth = 100) {
    PLC::Create(id, name, 5);
    PLC::UpdatePlayer(id, team, 0, maxhealth, 100, {0, 4, 5, 17}, {255, 255, 255, 255});
    if (!PLC::IsLocal(id)) PLC::Spawn(id, at, 180.0f);
    PLC::Health(id, maxhealth, 0);
  }
  void Wall(bool up) {
    if (up && !wall) wall = tiny::Wall(5.0f);
    if (!up && wall) {
      engine::GameObject::Destroy(wall);
      wall = nullptr;
    }
  }
  static Player& P(int id) { return *PLC::GetPlayer(id); }

  std::vector<engine::DrawCommand> Pass() {
    engine::GUI::BeginFrame();
    hud->OnGUI();
    engine::GUI::EndFrame();
    return engine::GUI::commands();
  }
  static const engine::DrawCommand* Text(const std::vector<engine::DrawCommand>& cmds, const std::string& s) {
    for (const auto& c : cmds)
      if (c.kind == engine::DrawCommand::Kind::Text && c.text == s) return &c;
    return nullptr;
  }
};

TEST_F(Sight, TeamMatesShowThroughWallsEnemiesOnlyWhenARayMeetsThem) {
  struct Case {
    const char* what;
    bool wall;
    bool enemy, mate;
  };
  const Case cases[] = {
      {"open ground", false, true, true},
      {"a wall between", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Wall(c.wall);
    P(kEnemy).tVisible = 0.0f;
    P(0).visible = true;  // the local player never shows its own tag
    HUD::UpdateDrawName();
    EXPECT_EQ(P(kEnemy).visible, c.enemy);
    EXPECT_EQ(P(kMate).visible, c.mate);
    EXPECT_FALSE(P(0).visible);
  }
}

TEST_F(Sight, ASightingHoldsForFourTenthsAndAMissIsAskedAgainAfterTwo) {
  HUD::UpdateDrawName();
  ASSERT_TRUE(P(kEnemy).visible);
  EXPECT_FLOAT_EQ(P(kEnemy).tVisible, 10.4f);
  // Cover comes up: the tag stays until the sighting is due again, then goes.
  Wall(true);
  engine::Time::time = 10.3f;
  HUD::UpdateDrawName();
  EXPECT_TRUE(P(kEnemy).visible);
  engine::Time::time = 10.4f;
  HUD::UpdateDrawName();
  EXPECT_FALSE(P(kEnemy).visible);
  EXPECT_FLOAT_EQ(P(kEnemy).tVisible, 10.6f);
  // Out of cover again: seen at the next question, not before.
  Wall(false);
  engine::Time::time = 10.5f;
  HUD::UpdateDrawName();
  EXPECT_FALSE(P(kEnemy).visible);
  engine::Time::time = 10.6f;
  HUD::UpdateDrawName();
  EXPECT_TRUE(P(kEnemy).visible);
}

TEST_F(Sight, TheRadarShowsAMarkedEnemyBehindCoverForFourSeconds) {
  Wall(true);
  PLC::RevealEnemies(4.0f);
  EXPECT_FALSE(P(kMate).mark);
  for (float t : {10.0f, 12.0f, 13.9f}) {
    engine::Time::time = t;
    HUD::UpdateDrawName();
    EXPECT_TRUE(P(kEnemy).visible && P(kEnemy).mark) << t;
  }
  engine::Time::time = 14.0f;
  HUD::UpdateDrawName();
  EXPECT_FALSE(P(kEnemy).visible);
  EXPECT_FALSE(P(kEnemy).mark);
}

TEST_F(Sight, WithoutABodyOrARecordNothingIsAsked) {
  P(kEnemy).visible = true;
  P(kEnemy).tVisible = 0.0f;
  Wall(true);
  Controll::DestroyControll();
  HUD::UpdateDrawName();
  EXPECT_TRUE(P(kEnemy).visible) << "no body: the last answer stands";
}

TEST_F(Sight, TagsShowNameBarAndMarkInTheTeamsColours) {
  PLC::RevealEnemies(4.0f);
  HUD::UpdateDrawName();
  const auto cmds = Pass();
  const engine::DrawCommand* enemy = Text(cmds, "VIPER");
  const engine::DrawCommand* mate = Text(cmds, "NOVA");
  ASSERT_TRUE(enemy && mate);
  EXPECT_EQ(enemy->color, GUIM::Color(BaseColor::Orange));
  EXPECT_EQ(mate->color, GUIM::Color(BaseColor::White));
  EXPECT_EQ(Text(cmds, "me"), nullptr);
  // The enemy stands straight ahead: its tag is centred across the screen, above the middle.
  EXPECT_NEAR(enemy->rect.center().x, 640.0f, 1.0f);
  EXPECT_LT(enemy->rect.yMax(), 360.0f);
  // Its bar (5 segments of 15 pixels for 100 health) starts under the name, and the red arrow
  // of the mark sits above it.
  int bars = 0, arrows = 0;
  for (const auto& c : cmds) {
    if (c.kind != engine::DrawCommand::Kind::Texture) continue;
    const bool under = c.rect.y == enemy->rect.yMax() && std::abs(c.rect.x + 37.0f - enemy->rect.center().x) < 1.0f;
    if (under && c.rect.width == 75.0f && c.uv.width == 100.0f / 320.0f) ++bars;
    if (c.color == GUIM::Color(BaseColor::Red) && c.rect.yMax() <= enemy->rect.y + 1.0f &&
        std::abs(c.rect.center().x - 640.0f) < 1.0f)
      ++arrows;
  }
  EXPECT_EQ(bars, 2) << "the black track and the fill";
  EXPECT_EQ(arrows, 1);
}

TEST_F(Sight, NoTagForPlayersOutOfViewDownOrWithoutAHealthLimit) {
  struct Case {
    const char* what;
    glm::vec3 at;
    int maxhealth, health;
    bool name;
    int barParts;
  };
  const Case cases[] = {
      {"in front", {0, 0, 10}, 100, 40, true, 2},
      {"behind the camera", {0, 0, -10}, 100, 100, false, 0},
      {"level with the camera, to the side", {10, 0, 0}, 100, 100, false, 0},
      {"far off to the side, in front", {300, 0, 10}, 100, 100, false, 0},
      {"no health limit yet", {0, 0, 10}, 0, 50, true, 0},
      {"a limit below one segment", {0, 0, 10}, 10, 10, true, 0},
      {"health above the limit", {0, 0, 10}, 100, 900, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Describe(kEnemy, "VIPER", 1, c.at, c.maxhealth);
    PLC::Health(kEnemy, c.health, 0);
    P(kEnemy).visible = true;
    P(kEnemy).tVisible = 1000.0f;  // no ray: only the drawing is under test
    const auto cmds = Pass();
    EXPECT_EQ(Text(cmds, "VIPER") != nullptr, c.name);
    int parts = 0;
    for (const auto& c2 : cmds) {
      for (float v : {c2.rect.x, c2.rect.y, c2.rect.width, c2.uv.width}) ASSERT_TRUE(std::isfinite(v));
      if (c2.kind == engine::DrawCommand::Kind::Texture && c2.rect.height == 12.0f) ++parts;
    }
    EXPECT_EQ(parts, c.barParts);
  }
}

// The capture zone's marker: over the zone while it is far, under the top bar once close, on
// the bottom edge while behind, tinted by who holds it.
TEST_F(Sight, TheCaptureMarkerShowsWhereTheZoneIsAndHowFar) {
  Map* map = engine::GameObject::Create("Map")->AddComponent<Map>();
  engine::GameObject* zone = engine::GameObject::Create("capture");
  map->goCapture = zone->handle();
  struct Case {
    const char* what;
    glm::vec3 at;
    int pointsteam;
    std::string text;
    glm::vec2 centre;
    glm::vec4 tint;
  };
  const Case cases[] = {
      {"ahead, nobody's", {0, 0.6f, 30}, 2, "ЦЕЛЬ\n30м", {640, 360}, {1, 1, 1, 127 / 255.0f}},
      {"close, blue", {0, 0, 4}, 1, "", {640, 196}, {0, 170 / 255.0f, 1, 200 / 255.0f}},
      {"behind on the right, red", {200, 0.6f, -30}, 0, "ЦЕЛЬ\n202м", {1280 - 160, 720 - 140}, {1, 60 / 255.0f, 0, 200 / 255.0f}},
      {"behind on the left, red", {-200, 0.6f, -30}, 0, "ЦЕЛЬ\n202м", {160, 720 - 140}, {1, 60 / 255.0f, 0, 200 / 255.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zone->transform.SetPosition(c.at);
    hud->pointsteam = c.pointsteam;
    const auto cmds = Pass();
    int icons = 0;
    for (const auto& cmd : cmds)
      if (cmd.kind == engine::DrawCommand::Kind::Texture && cmd.color == c.tint && cmd.rect.width == 32.0f) {
        ++icons;
        EXPECT_NEAR(cmd.rect.center().x, c.centre.x, 0.5f);
        EXPECT_NEAR(cmd.rect.center().y, c.centre.y, 0.5f);
      }
    EXPECT_EQ(icons, 1);
    bool distance = false;
    for (const auto& cmd : cmds) distance |= cmd.kind == engine::DrawCommand::Kind::Text && cmd.text.starts_with("ЦЕЛЬ");
    EXPECT_EQ(distance, !c.text.empty());
    if (!c.text.empty()) {
      EXPECT_TRUE(Text(cmds, c.text));
    }
  }
  map->goCapture = {};
  for (const auto& cmd : Pass()) EXPECT_FALSE(cmd.kind == engine::DrawCommand::Kind::Text && cmd.text.starts_with("ЦЕЛЬ"));
}

// A hit placed shield shows its health for 2 s (half a second once broken), over it while it is
// in view.
TEST_F(Sight, APlacedShieldShowsItsHealthWhileInViewForItsTime) {
  engine::GameObject* g = engine::GameObject::Create("shield");
  PullObject o;
  o.c = GOP::kShield;
  o.go = g->handle();
  o.uid = 77;
  o.t = engine::Time::time + 100.0f;
  GOP::po.push_back(o);
  auto bar = [&]() -> std::pair<float, float> {  // the track's and the fill's widths, -1 for none
    float back = -1, fill = -1;
    for (const auto& c : Pass()) {
      if (c.kind != engine::DrawCommand::Kind::Texture || c.rect.height != 8.0f) continue;
      if (c.texture == TEX::tGray32) back = c.rect.width;
      if (c.texture == TEX::tWhite) fill = c.rect.width;
    }
    return {back, fill};
  };
  struct Case {
    const char* what;
    glm::vec3 at;
    int hp;
    float later;  // seconds after the message
    float back, fill;
  };
  const Case cases[] = {
      {"in view", {0, 0, 8}, 40, 1.9f, 80, 32},
      {"its time is up", {0, 0, 8}, 40, 2.1f, -1, -1},
      {"broken, at once", {0, 0, 8}, 0, 0.4f, 80, -1},
      {"broken, later", {0, 0, 8}, 0, 0.6f, -1, -1},
      {"behind the camera", {0, 0, -8}, 40, 0.1f, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Time::time = 10.0f;
    g->transform.SetPosition(c.at);
    HUD::recv_enthealth({77, c.hp});
    engine::Time::time = 10.0f + c.later;
    EXPECT_EQ(bar(), std::make_pair(c.back, c.fill));
  }
  // An id the pool does not know, or an object that is not a shield, shows nothing.
  HUD::trEnt.reset();
  engine::Time::time = 10.0f;
  HUD::recv_enthealth({78, 40});
  EXPECT_EQ(bar(), std::make_pair(-1.0f, -1.0f));
}

// The special weapon's silhouette shows while it is ready to be taken, with the key's backing
// under it once the touch controls show.
TEST_F(Sight, TheReadySpecialWeaponShowsOnItsTouchKey) {
  WeaponInv* grenade = GUIInv::GetWeapon(5);
  ASSERT_TRUE(grenade);
  grenade->img = engine::Texture::Solid("grenade", 4, 2, {10, 20, 30, 255});
  ControllTouch::rSkill = ControllTouch::Layout(1280, 720);
  const engine::Rect key = ControllTouch::rSkill[ControllTouch::kSpecial];
  ControllTouch::tBack = TEX::tWhite;
  Shooter::cw = 0;
  struct Case {
    const char* what;
    float nextattack2;
    bool touch;
    bool silhouette, backing;
  };
  const Case cases[] = {
      {"ready, keyboard and mouse", 0.0f, false, true, false},
      {"ready, touch", 0.0f, true, true, true},
      {"cooling down", 15.0f, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shooter::nextattack2 = c.nextattack2;
    engine::Input::touchDevice = c.touch;
    bool silhouette = false, backing = false;
    for (const auto& cmd : Pass()) {
      if (cmd.kind != engine::DrawCommand::Kind::Texture) continue;
      silhouette |= cmd.texture == grenade->WhiteIcon() && cmd.rect == hud->layout.rSpecial;
      backing |= cmd.texture == ControllTouch::tBack && cmd.rect == key && cmd.color == glm::vec4(0, 0, 0, 0.25f);
    }
    EXPECT_EQ(silhouette, c.silhouette);
    EXPECT_EQ(backing, c.backing);
  }
  engine::Input::touchDevice = false;
}

// The weapon slot by what is in hand: the knife in hand shows the primary weapon; anything else
// shows itself with the loadout's knife beside it.
TEST_F(Sight, TheWeaponSlotShowsThePrimaryWhileTheKnifeIsInHand) {
  // The local loadout: ak47, colt1911, grenade, tactical knife.
  std::array<engine::TexturePtr, 4> icons;
  const int ids[4] = {0, 4, 5, 17};
  for (int k = 0; k < 4; ++k) {
    WeaponInv* w = GUIInv::GetWeapon(ids[k]);
    w->img = engine::Texture::Solid("w" + std::to_string(ids[k]), 4, 2, {10, 20, 30, 255});
    icons[k] = w->WhiteIcon();
  }
  Shooter::nextattack2 = 1000.0f;  // the special stays off the screen
  struct Case {
    int inHand;
    engine::TexturePtr slot, knifeSlot;
  };
  const Case cases[] = {{0, icons[0], icons[3]}, {4, icons[1], icons[3]}, {17, icons[0], nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inHand);
    Shooter::cw = c.inHand;
    engine::TexturePtr slot, knifeSlot;
    for (const auto& cmd : Pass()) {
      if (cmd.kind != engine::DrawCommand::Kind::Texture) continue;
      if (cmd.rect == hud->layout.rWeaponInvert) slot = cmd.texture;
      if (cmd.rect == hud->layout.rWeaponKnife) knifeSlot = cmd.texture;
    }
    EXPECT_EQ(slot, c.slot);
    EXPECT_EQ(knifeSlot, c.knifeSlot);
  }
}

}  // namespace
