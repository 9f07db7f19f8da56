#include "game/net/AM.h"

#include "game/core/Console.h"
#include "game/menus/GUIMain.h"

// There is no advert service on the desktop: the hooks only report, and an advert's window keeps
// the menus hidden while it is open.
void AM::ShowInterstitial() { Console::Log("ShowInterstitial"); }

void AM::HandleOnInterstitialLoaded() { Console::Log("HandleOnInterstitialLoaded"); }

void AM::OnInterstisialsOpen() {
  Console::Log("OnInterstisialsOpen");
  GUIMain::hidegui = true;
}

void AM::OnInterstisialsClosed() {
  Console::Log("OnInterstisialsClosed");
  GUIMain::hidegui = false;
}
