#include "game/player/Controll.h"

#include "game/content/CLoader.h"
#include "game/economy/GUIWeapon.h"
#include "game/hud/HUD.h"
#include "game/menus/GUIMain.h"
#include "game/menus/Screens.h"
#include "game/net/Client.h"
#include "game/weapons/Shooter.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"

void Controll::DropMenu() {
  if (Client::cs) Client::cs->Disconnect();
  PLC::Clear();
  GOP::Clear();
  CLoader::ReleaseMap();
  Shooter::Clear();
  Shooter::InitWeapons();
  HUD::SetActive(false);
  GUIMain::SetActiveCamera(true);
  Screens::Show(Screen::Main);
  speed_factor = 1.0f;
  // The rebuilt weapon table takes the player's bought upgrades again.
  for (int i = 0; i < kWeaponPlaces; ++i) {
    const WeaponUpgrades& u = GUIWeapon::wp[static_cast<size_t>(i)];
    Shooter::SetWeaponDataUpgrades(i, u.clip, u.ammo);
  }
}

void Controll::recv_ultimate(const gamemsg::RecvUltimate& m) {
  timeultimate = m.val;
  sTimeultimate = std::to_string(m.val) + "%";
}

void Controll::ResetStatics() {
  cs = nullptr;
  team = 0;
  playername = "default";
  lockcursor = false;
  sens = 5.0f;
  zoomsens = 5.0f;
  timeultimate = 0;
  sTimeultimate = "0%";
  speed_factor = 1.0f;
}
