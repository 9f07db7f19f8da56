#include "game/gui/GUIMain.h"

#include "game/gui/GUIName.h"
#include "game/hud/GUIResult.h"
#include "game/menus/GUILobby.h"
#include "game/menus/GUIRank.h"
#include "game/menus/GUIServer.h"
#include "game/net/Client.h"

// Every menu screen is listed here, so that showing one never leaves another drawn under it.
void GUIMain::HideAll() {
  SetActive(false);
  GUILobby::SetActive(false);
  GUIServer::SetActive(false);
  GUIRank::SetActive(false);
  GUIResult::SetActive(false);
  GUIName::SetActive(false);
}

// The map-loading screen is shown here once it exists; the link connects either way.
void GUIMain::Connect() {
  HideAll();
  if (Client::cs) Client::cs->Connect();
}

void GUIMain::ResetStatics() {
  cs = nullptr;
  show = false;
  auth = false;
  hidegui = false;
  sAuth = "...";
  sInfo.clear();
}
