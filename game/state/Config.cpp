/*
 * Registers the game's settings by name, each with a default, a help text and, for some, a check
 * on the value. DefineSettings hands them to engine::Settings, where other code looks them up by
 * name, as Lang::Init does with "lang", so it has to run before such a read. The checks written
 * here return an empty string to accept a value, or else a phrase saying what is accepted.
 */
#include "game/state/Config.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/core/Settings.h"

namespace game {
namespace {

using engine::Settings;

// The two-letter language codes (ISO 639-1): "lang" stands in for a device language, so any real
// one is taken (those without a table of their own get English), and a made-up one is refused.
constexpr std::string_view kLanguages =
    "aa ab ae af ak am an ar as av ay az ba be bg bh bi bm bn bo br bs ca ce ch co cr cs cu cv cy da de dv dz ee "
    "el en eo es et eu fa ff fi fj fo fr fy ga gd gl gn gu gv ha he hi ho hr ht hu hy hz ia id ie ig ii ik io is "
    "it iu ja jv ka kg ki kj kk kl km kn ko kr ks ku kv kw ky la lb lg li ln lo lt lu lv mg mh mi mk ml mn mr ms "
    "mt my na nb nd ne ng nl nn no nr nv ny oc oj om or os pa pi pl ps pt qu rm rn ro ru rw sa sc sd se sg si sk "
    "sl sm sn so sq sr ss st su sv sw ta te tg th ti tk tl tn to tr ts tt tw ty ug uk ur uz ve vi vo wa wo xh yi "
    "yo za zh zu";

// The table is walked in steps of three, two letters and a space, so a match cannot straddle two
// codes. The whole text is compared, which refuses "e", "eng" and "EN"; an empty text passes and
// leaves the choice to the device.
std::string LanguageCheck(const Settings::Value& v) {
  const std::string& t = std::get<std::string>(v);
  if (t.empty()) return {};
  for (size_t at = 0; at + 2 <= kLanguages.size(); at += 3)
    if (kLanguages.substr(at, 2) == t) return {};
  return "a two-letter language code such as en or ru (or nothing: the device's language)";
}

std::string SeedCheck(const Settings::Value& v) {
  const std::string& t = std::get<std::string>(v);
  uint64_t n = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), n);
  // The number is parsed only to test it. Requiring ptr to reach the end refuses "12x"; "-1" fails
  // because n is unsigned, and 18446744073709551616 fails through ec as out of range.
  if (t == "random" || (!t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size())) return {};
  return "a whole number 0 to 18446744073709551615, or random";
}

const Settings::Check kPort = Settings::IntRange(0, 65535);
const Settings::Check kFlag = Settings::IntRange(0, 1);

}  // namespace

// Text defaults are spelled as std::string because a bare literal is a character pointer, while
// LanguageCheck and SeedCheck read the value with std::get<std::string>.
void DefineSettings() {
  Settings::Define("master.host", std::string("127.0.0.1"), "master-server host (MainConfig.IP)");
  Settings::Define("master.port", 8882, "master-server TCP port (MainConfig.PORT)", kPort);
  Settings::Define("game.host", std::string("127.0.0.1"), "initial game-server host (Client.IP)");
  Settings::Define("game.port", 25000, "initial game-server TCP port (Client.PORT)", kPort);
  Settings::Define("lan.host", std::string("127.0.0.1"), "LAN test address of the console command dc2");
  Settings::Define("content.host", std::string("https://127.0.0.1:8443/vtweb/android"),
                   "content host base address (CLoader.host)");
  Settings::Define("content.builtin", 1, "1: use the built-in copies of packs; 0: always download", kFlag);
  Settings::Define("content.startup", std::string("all"), "start-up pack list: all, or none for an empty queue",
                   Settings::OneOf({"all", "none"}, "all or none"));
  Settings::Define("content.cafile", std::string(""), "one more CA certificate (PEM) to trust for downloads");
  // The default is put together when DefineSettings runs, from the cache folder reported at that
  // moment.
  Settings::Define("content.cache", engine::paths::UserCache() + "/packs",
                   "folder of the download cache of packs from the content host; empty: no cache");
  Settings::Define("content.mapext", std::string("webp"), "file extension of locally built map packs (console map)");
  Settings::Define("signin.token", std::string(""), "token of the desktop sign-in; empty: per-installation token");
  Settings::Define("signin.host", 0, "1: a hosting page signs in through the host entry points (the web page), no token of "
                   "this installation", kFlag);
  Settings::Define("prefs.file", engine::Prefs::DefaultPath(), "the preference store");
  Settings::Define("data.dir", std::string(""),
                   "the game's data folder; empty: data/ beside the program (a build), or PREFIX/share/voltrane (installed)");
  // Passing the check does not mean that a table exists: "fr" is accepted here, and
  // Lang::LanguageFor then maps it to "en".
  Settings::Define("lang", std::string(""), "en or ru instead of the device language", LanguageCheck);
  // Kept as text because it has to hold the word random as well as numbers far beyond the range of
  // an int.
  Settings::Define("seed", std::string("random"), "seed of the random generator, or random", SeedCheck);
  Settings::Define("time.scale", 1.0f, "Time.timeScale, the speed of the game clock", Settings::FloatRange(0.0f, 100.0f));
  Settings::Define("net.trace", 0, "1: log every message sent and received, secrets masked", kFlag);
  Settings::Define("world.trace", 0, "1: log the avatars: built, spawned, killed, where each is drawn four times a second with the wall clock and the longest frame since, and their name tags as they come and go", kFlag);
  Settings::Define("input.trace", 0, "1: log every input event as it is applied, with its frame", kFlag);
  // The range starts at 1, so a countdown of 0 seconds is refused.
  Settings::Define("lobby.seconds", 30, "seconds of the lobby's countdown before the match starts",
                   Settings::IntRange(1, 600));
}

}  // namespace game
