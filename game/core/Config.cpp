/*
 * Registers the game's settings in one function, each with a key, a default value and a one-line
 * description. Readers look a value up by the same key string, as the console does with "lan.host"
 * and "content.mapext", so renaming a key here means changing its readers too.
 */
#include "game/core/Config.h"

#include "engine/core/Prefs.h"
#include "engine/core/Settings.h"

namespace game {

void DefineSettings() {
  using engine::Settings;
  Settings::Define("master.host", std::string("127.0.0.1"), "master-server host (MainConfig.IP)");
  Settings::Define("master.port", 8882, "master-server TCP port (MainConfig.PORT)");
  Settings::Define("game.host", std::string("127.0.0.1"), "initial game-server host (Client.IP)");
  Settings::Define("game.port", 25000, "initial game-server TCP port (Client.PORT)");
  // Supplies only the address: dc2 pairs it with the fixed port 25000, so changing game.port does
  // not affect that command.
  Settings::Define("lan.host", std::string("127.0.0.1"), "LAN test address of the console command dc2");
  Settings::Define("content.host", std::string("https://127.0.0.1:8443/vtweb/android"),
                   "content host base address (CLoader.host)");
  Settings::Define("content.builtin", 1, "1: use the built-in copies of packs; 0: always download");
  Settings::Define("content.startup", std::string("all"), "start-up pack list: all, or none for an empty queue");
  Settings::Define("content.cafile", std::string(""), "one more CA certificate (PEM) to trust for downloads");
  // The map command copies this into CLoader::ext on each run, before it starts loading the level.
  Settings::Define("content.mapext", std::string("webp"), "file extension of locally built map packs (console map)");
  Settings::Define("signin.token", std::string(""), "token of the desktop sign-in; empty: per-installation token");
  // DefaultPath() is evaluated while this function runs, not when the setting is read.
  Settings::Define("prefs.file", engine::Prefs::DefaultPath(), "the preference store");
  Settings::Define("lang", std::string(""), "en or ru instead of the device language");
  // Text rather than a number, because it also has to hold the word "random".
  Settings::Define("seed", std::string("random"), "seed of the random generator, or random");
  Settings::Define("time.scale", 1.0f, "Time.timeScale, the speed of the game clock");
  Settings::Define("net.trace", 0, "1: log every message sent and received, secrets masked");
  Settings::Define("input.trace", 0, "1: log every input event as it is applied, with its frame");
}

}  // namespace game
