/*
 * Brings the game up and takes it down. Boot defines the settings, copies them into static fields
 * of the game and engine, registers the scene builders and the icon lookup, and then creates the
 * start scene, whose Main component carries the start-up further. Shutdown destroys the objects
 * first and then resets static state class by class, so that one run does not leak into another.
 * Objects are found by name and through static pointers, so names and creation order matter.
 */
#include "game/core/Game.h"

#include <charconv>

#include "engine/assets/Builtin.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/io/Resources.h"
#include "engine/render/Components.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/state/Config.h"
#include "game/core/Console.h"
#include "game/state/Lang.h"
#include "game/core/Loader.h"
#include "game/core/DemoPlayer.h"
#include "game/core/Main.h"
#include "game/content/CLoader.h"
#include "game/content/Map.h"
#include "game/gui/GUI3D.h"
#include "game/gui/GUIM.h"
#include "game/menus/GUIMain.h"
#include "game/menus/GUIName.h"
#include "game/menus/GUITop.h"
#include "game/gui/TEX.h"
#include "game/hud/GUIResult.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDMessage.h"
#include "game/hud/HUDIndicator.h"
#include "game/hud/HUDLoader.h"
#include "game/hud/HUDScore.h"
#include "game/hud/HUDSelect.h"
#include "game/menus/CharScreen.h"
#include "game/menus/GUIDev.h"
#include "game/menus/GUILobby.h"
#include "game/menus/GUIPlay.h"
#include "game/menus/GUIRank.h"
#include "game/menus/GUIServer.h"
#include "game/menus/GUIStats.h"
#include "game/menus/InventoryList.h"
#include "game/menus/Screens.h"
#include "game/menus/WeaponScreen.h"
#include "game/net/AM.h"
#include "game/net/Client.h"
#include "game/net/GP.h"
#include "game/net/MasterClient.h"
#include "game/net/MessageIO.h"
#include "game/net/NET.h"
#include "game/economy/GUIChar.h"
#include "game/economy/GUIInv.h"
#include "game/economy/GUIInv2.h"
#include "game/economy/GUIWeapon.h"
#include "game/economy/Icons.h"
#include "game/player/Controll.h"
#include "game/weapons/Shooter.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"
#include "game/player/ControllInput.h"
#include "game/player/ControllPad.h"
#include "game/player/ControllTouch.h"
#include "game/player/GUIOptions.h"
#include "game/state/Account.h"
#include "game/state/Match.h"

namespace game {
namespace {

// Reads settings by key, so DefineSettings must have run. The trace switches turn on for exactly 1
// and off for any other number.
void ApplySettings() {
  using engine::Settings;
  MainConfig::IP = Settings::GetString("master.host");
  MainConfig::PORT = Settings::GetInt("master.port");
  CLoader::host = Settings::GetString("content.host");
  Client::UseServerOfSettings();
  NetTrace::enabled = Settings::GetInt("net.trace") == 1;
  PLC::trace = Settings::GetInt("world.trace") == 1;
  GUILobby::countdown = Settings::GetInt("lobby.seconds");
  engine::Input::trace = Settings::GetInt("input.trace") == 1;
  engine::Time::timeScale = Settings::GetFloat("time.scale");
  std::string seed = Settings::GetString("seed");
  uint64_t s = 0;
  auto r = std::from_chars(seed.data(), seed.data() + seed.size(), s);
  // The seed is used when the whole text is one unsigned number: "42" seeds, while "42x" stops
  // short, "-1" does not parse and a value beyond 64 bits reports an error. The generator is then
  // left alone.
  if (seed != "random" && r.ec == std::errc() && r.ptr == seed.data() + seed.size()) engine::Random::Seed(s);
  engine::Prefs::Open(Settings::GetString("prefs.file"));
}

// Icon pictures: built-in images by path, pack textures by asset name.
void InstallIconLookup() {
  Icons::lookup = [](const IconName& n) -> engine::TexturePtr {
    return n.source == IconSource::Builtin ? engine::BuiltinAssets::Image(n.name) : CLoader::LoadTexture(n.name);
  };
}

// The start scene: the boot object with the links and the loader, the GUI root with every screen
// and the HUD, "Core" with the match's process-wide owners (roster, local player, map), the menu
// camera, the canvas and the main light. All of them live for the whole process. Every component
// a handler or a screen reaches through its `cs` is created here; tests/e2e/StartSceneTest.cpp
// lists who must find whom.
void BuildStartScene() {
  using engine::GameObject;
  // Main::Awake finds this light, GUI, MenuCamera, Canvas and Core by these names to keep them
  // through scene loads, so a rename has to be made there too.
  GameObject* light = GameObject::Create("DirectionalLight");
  light->AddComponent<engine::Light>();
  light->transform.SetLocalEulerAngles({50.0f, -30.0f, 0.0f});
  GameObject::Create("MenuCamera")->AddComponent<engine::Camera>();
  GameObject::Create("Canvas");
  GameObject* gui = GameObject::Create("GUI");
  gui->AddComponent<GUIM>();
  GameObject::Create("GUI3D", gui)->AddComponent<GUI3D>();
  gui->AddComponent<GUIInv>();
  gui->AddComponent<GUIInv2>();
  gui->AddComponent<GUIWeapon>();
  gui->AddComponent<GUIChar>();
  // The menu screens, each drawing itself while shown.
  gui->AddComponent<GUITop>();
  gui->AddComponent<GUIMain>();
  gui->AddComponent<GUIName>();
  gui->AddComponent<WeaponScreen>();
  gui->AddComponent<CharScreen>();
  gui->AddComponent<GUIServer>();
  gui->AddComponent<GUIPlay>();
  gui->AddComponent<GUILobby>();
  gui->AddComponent<GUIRank>();
  gui->AddComponent<GUIStats>();
  gui->AddComponent<GUIDev>();
  gui->AddComponent<GUIResult>();
  gui->AddComponent<GUIOptions>();
  gui->AddComponent<HUD>();
  gui->AddComponent<HUDMessage>();
  gui->AddComponent<HUDScore>();
  gui->AddComponent<HUDIndicator>();
  gui->AddComponent<HUDSelect>();
  gui->AddComponent<HUDLoader>();
  GameObject* core = GameObject::Create("Core");
  core->AddComponent<PLC>();
  core->AddComponent<GOP>();
  core->AddComponent<Controll>();
  core->AddComponent<ControllInput>();
  core->AddComponent<ControllTouch>();
  core->AddComponent<Map>();
  GameObject* boot = GameObject::Create("Main");
  boot->AddComponent<Loader>();
  boot->AddComponent<Console>();
  boot->AddComponent<Shooter>();
  // The links sit on the boot object before Main, whose start-up registers the master link.
  boot->AddComponent<Client>();
  boot->AddComponent<DemoPlayer>();
  boot->AddComponent<MasterClient>();
  boot->AddComponent<GP>();
  boot->AddComponent<AM>();
  // Last, because Main's Awake uses what stands above: the master link beside it, GUIInv on the
  // GUI root and the roots it marks as persistent. It skips a missing link or inventory silently.
  boot->AddComponent<Main>();
}

}  // namespace

void Boot() {
  DefineSettings();
  ApplySettings();
  // Answers for the scene name "null" without creating anything; DemoPlayer::Play hands the same
  // name to HUDLoader as its map.
  engine::Scene::AddBuilder([](const std::string& name) { return name == "null"; });
  // The application's own scenes ("test"), before the map packs are asked.
  engine::Scene::AddBuilder([](const std::string& name) {
    // Returning false leaves the name to the builders after this one; a template that is missing
    // or cannot be instantiated is treated the same way as an unknown name.
    if (!engine::Resources::Exists("Scenes/" + name)) return false;
    engine::ObjectTemplatePtr s = engine::BuiltinAssets::Scene(name);
    if (!s || !engine::Instantiate(*s)) return false;
    engine::Log("Scene - built-in scene {}", name);
    return true;
  });
  // The builders and the lookup go in before the scene is built, because Main's start-up can reach
  // LoadEnd at once when there is no content to fetch, and the menu is shown from there.
  InstallIconLookup();
  BuildStartScene();
}

void Shutdown() {
  // Routines go before the objects, so none is left to resume on a destroyed one.
  engine::Routines::Clear();
  engine::Scene::Clear();
  Match::End();
  Account::End();
  // Written out here, after the scene, the match and the account have had their last chance to
  // change a preference.
  engine::Prefs::Flush();
  // Clears raw pointers such as Main::cs and csLight, whose objects Scene::Clear has just
  // destroyed, and drops commands still waiting. MainConfig is left as it is; ApplySettings fills
  // it at the next Boot.
  Main::ResetStatics();
  Console::ResetStatics();
  Lang::ResetStatics();
  Loader::ResetStatics();
  CLoader::ResetStatics();
  NET::ResetStatics();
  Shooter::ResetStatics();
  GUIInv::ResetStatics();
  GUIInv2::ResetStatics();
  GUIWeapon::ResetStatics();
  GUIChar::ResetStatics();
  Icons::ResetStatics();
  TEX::ResetStatics();
  GUIM::ResetStatics();
  GUI3D::ResetStatics();
  engine::GUI::Reset();
  engine::InputScripts::Reset();
  engine::Input::Reset();
  engine::Input::trace = false;
  Client::ResetStatics();
  MasterClient::ResetStatics();
  GP::ResetStatics();
  AM::ResetStatics();
  NetTrace::enabled = false;
  GUIMain::ResetStatics();
  GUITop::ResetStatics();
  GUIName::ResetStatics();
  GUIPlay::ResetStatics();
  GUIServer::ResetStatics();
  GUILobby::ResetStatics();
  GUIRank::ResetStatics();
  GUIStats::ResetStatics();
  GUIDev::ResetStatics();
  WeaponScreen::ResetStatics();
  CharScreen::ResetStatics();
  // InventoryList is no component of the start scene, so clearing the scene does not reset it. A
  // class that gains static state needs its own line in this list, or values from one run show up
  // in the next.
  InventoryList::ResetStatics();
  Screens::ResetStatics();
  GUIResult::ResetStatics();
  HUD::ResetStatics();
  HUDMessage::ResetStatics();
  HUDScore::ResetStatics();
  HUDIndicator::ResetStatics();
  HUDSelect::ResetStatics();
  HUDLoader::ResetStatics();
  Controll::ResetStatics();
  Map::ResetStatics();
  PLC::ResetStatics();
  GOP::ResetStatics();
  GUIOptions::ResetStatics();
  ControllInput::ResetStatics();
  ControllPad::ResetStatics();
  ControllTouch::ResetStatics();
}

}  // namespace game
