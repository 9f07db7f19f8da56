#include "game/player/Controll.h"

#include "game/content/CLoader.h"
#include "game/menus/GUIMain.h"
#include "game/menus/Screens.h"
#include "game/net/Client.h"

void Controll::DropMenu() {
  if (Client::cs) Client::cs->Disconnect();
  CLoader::ReleaseMap();
  GUIMain::SetActiveCamera(true);
  Screens::Show(Screen::Main);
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
}
