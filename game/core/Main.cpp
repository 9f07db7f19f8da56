#include "game/core/Main.h"

#include <fmt/format.h>
#include "game/player/Controll.h"
#include "game/player/GUIOptions.h"

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/content/CLoader.h"
#include "game/core/Console.h"
#include "game/state/Lang.h"
#include "game/economy/GUIInv.h"
#include "game/gui/GUIM.h"
#include "game/menus/GUIMain.h"
#include "game/gui/TEX.h"
#include "game/menus/GUIName.h"
#include "game/menus/Screens.h"
#include "game/net/GP.h"
#include "game/net/MasterClient.h"
#include "game/weapons/Shooter.h"

using engine::GameObject;
using engine::Log;
using engine::Scene;

void Main::Awake() {
  cs = this;
  // 1-2: the frame loop runs at the platform's default rate and keeps running in the background.
  Log("Refreshe rate auto: {} x {}", engine::Screen::width, engine::Screen::height);
  engine::Application::targetFrameRate = -1;
  engine::Application::runInBackground = true;
  // 3: the generated textures every screen uses.
  TEX::Init();
  // 4: the master-server link on this object registers itself; it connects after the sign-in.
  if (auto* master = gameObject()->GetComponent<MasterClient>()) master->PostAwake();
  // 5: the texts, before any screen looks one up.
  Lang::Init();
  // 6: fill the content queue; an empty queue broadcasts LoadEnd from inside Init.
  CLoader::Init();
  // 7: the GUI toolkit and its font.
  GUIM::Init();
  GUIM::LoadFont();
  // 8: the inventory catalogue on the GUI root.
  if (GameObject* gui = GameObject::FindRoot("GUI"))
    if (auto* inv = gui->GetComponent<GUIInv>()) inv->PostAwake();
  // 9-10: the long-lived objects survive every scene load (a map is a scene of its own).
  csLight = GameObject::FindRoot("DirectionalLight");
  Scene::DontDestroyOnLoad(csLight);
  Scene::DontDestroyOnLoad(gameObject());
  for (const char* n : {"GUI", "MenuCamera", "Canvas", "Core"}) Scene::DontDestroyOnLoad(GameObject::FindRoot(n));
}

void Main::LoadEnd() {
  // The weapon table first: the catalogue's figures and upgrade steps describe its weapons.
  Shooter::InitWeapons();
  GUIInv::SetTTX();
  GUIInv::SetUpgrade();
  // The menu opens on the home screen (the sign-in screen until the master server accepts us).
  Screens::Show(Screen::Main);
  // The saved settings, applied to the engine before anything is drawn with them.
  GUIOptions::Load();
  GUIName::Load();
  loadEndSeen_ = true;
  // Last: the platform sign-in, whose success opens the master connection.
  if (GP::cs) GP::cs->Auth();
}

void Main::Update() {
  if (!loadEndSeen_ || (pendingHostCalls.empty() && pendingExec.empty())) return;
  std::vector<std::string> calls = std::move(pendingHostCalls);
  pendingHostCalls.clear();
  for (const std::string& c : calls) {
    auto eq = c.find('=');
    std::string name = c.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string{} : c.substr(eq + 1);
    // The name only: a key handed over is a secret.
    if (HostCall(name, value))
      Log("Main - host entry point {}", name);
    else
      Log("Main - no host entry point named {}", name);
  }
  std::vector<std::string> lines = std::move(pendingExec);
  pendingExec.clear();
  for (const std::string& line : lines) Console::ParsingCommand(line);
}

void Main::cb_get_auth_id(const std::string& value) { uid = value; }

void Main::cb_get_auth_key(const std::string& value) {
  ukey = value;
  if (MasterClient::cs) MasterClient::cs->Connect();
}

void Main::cb_refresh() {
  if (MasterClient::cs) MasterClient::cs->send_reload();
}

bool Main::HostCall(const std::string& name, const std::string& value) {
  std::string n = name.rfind("Main.", 0) == 0 ? name.substr(5) : name;
  if (n == "cb_get_auth_id") {
    cb_get_auth_id(value);
  } else if (n == "cb_get_auth_key") {
    cb_get_auth_key(value);
  } else if (n == "cb_refresh") {
    cb_refresh();
  } else {
    return false;
  }
  return true;
}

void Main::ResetStatics() {
  cs = nullptr;
  igid = 0;
  gid = "0";
  key = "NOKEY";
  version = 100;
  uid = "0";
  ukey = "NOKEY";
  csLight = nullptr;
  pendingExec.clear();
  pendingHostCalls.clear();
}

// ---------------------------------------------------------------- handlers of the master link

void Main::recv_auth(const mastermsg::RecvAuth& m) {
  igid = m.gid;
  key = m.key;
  gid = std::to_string(m.gid);
  GUIMain::auth = true;
  Controll::playername = m.name;
  GUIName::serverName = m.name;
  if (MasterClient::cs) MasterClient::cs->SignedIn();
}

void Main::recv_auth_google(const mastermsg::RecvAuthGoogle& m) {
  Console::Log("auth google: " + m.uid);  // the key is never written anywhere
  uid = m.uid;
  ukey = m.ukey;
  if (MasterClient::cs) MasterClient::cs->send_auth();
}
