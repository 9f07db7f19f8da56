#include "game/content/CLoader.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/io/Resources.h"
#include "engine/scene/Scene.h"

using engine::Log;

const std::vector<std::string>& CLoader::StartupPacks() {
  static const std::vector<std::string> packs = {
      "weapon_ak47_0",          "weapon_asval_0",       "weapon_babochka_0",
      "weapon_colt1911_0",      "weapon_contact_0",     "weapon_crossbow_0",
      "weapon_deagle_0",        "weapon_fnscarl_0",     "weapon_grenade_0",
      "weapon_hk416_0",         "weapon_jackhammer_0",  "weapon_kerambit_0",
      "weapon_kriss_0",         "weapon_l96_0",         "weapon_m4a1_0",
      "weapon_mauser98k_0",     "weapon_mine_0",        "weapon_mp5_0",
      "weapon_mpx_0",           "weapon_ppsh_0",        "weapon_shield_0",
      "weapon_spas12_0",        "weapon_tactical_0",    "weapon_tec9_0",
      "weapon_thompson1928a1_0", "weapon_tomahawk_0",   "weapon_toz34_0",
      "weapon_usp_0",           "weapon_vintorez_0",    "weaponicons_0",
      "weapontexturepack_attack_0", "weapontexturepack_knife_0", "weapontexturepack_pistol_0",
      "weapontexturepack_scout_0",  "weapontexturepack_shield_0", "weapontexturepack_sniper_0",
      "weapontexturepack_tank_0"};
  return packs;
}

void CLoader::Init() {
  loadmap = false;
  if (proceed) {
    BroadcastAll("LoadEnd");
    return;
  }
  AddPack();
  if (LoadList.empty()) {
    Log("ContentLoader.Editor.LoadEnd");
    BroadcastAll("LoadEnd");
    proceed = true;
  }
}

void CLoader::AddPack() {
  LoadList.clear();
  failed.clear();
  if (engine::Settings::GetString("content.startup") != "none") {
    for (const std::string& n : StartupPacks())
      LoadList.push_back({n, false, false, gv, 1, true});
  }
  maxcontentcount = static_cast<int32_t>(LoadList.size());
}

void CLoader::LoadLevel(const std::string& packname, const std::string& version) {
  loadmap = true;
  LoadList.clear();
  failed.clear();
  LoadList.push_back({packname + "_" + version, false, true, gv, 1, false});
  maxcontentcount = 1;
}

void CLoader::UnLoad(uint8_t* data, size_t len) {
  if (len < static_cast<size_t>(HEADER_SKIP)) return;
  for (size_t i = HEADER_SKIP; i + 1 < len; i += 2) std::swap(data[i], data[i + 1]);
}

bool CLoader::UnLoad(std::vector<uint8_t>& data) {
  if (data.size() < static_cast<size_t>(HEADER_SKIP)) return false;
  UnLoad(data.data(), data.size());
  return true;
}

void CLoader::BroadcastAll(const std::string& fun, const std::string&) {
  if (fun == "LoadEnd") {
    engine::Scene::Broadcast([](engine::Component& c) { c.LoadEnd(); });
  } else if (fun == "LoadMap") {
    engine::Scene::Broadcast([](engine::Component& c) { c.LoadMap(); });
  } else if (fun == "OnResize") {
    engine::Scene::Broadcast([](engine::Component& c) { c.OnResize(); });
  }
}

// Ends a queue once its last pack was taken, whether that pack loaded or not: the start-up
// must reach the menus even when a pack is missing, so every failure is named instead.
void CLoader::FinishQueue(bool ok) {
  if (!LoadList.empty()) return;
  if (!failed.empty()) {
    std::string names;
    for (const auto& n : failed) names += (names.empty() ? "" : ", ") + n;
    Log("CLoader - packs failed to load: {}", names);
  }
  if (loadmap) {
    if (ok) {
      BroadcastAll("LoadMap");
      loadmap = false;
      const std::string& n = currBundle.name;
      engine::Scene::Load(n.substr(0, n.find('_')));
    } else {
      loadmap = false;
    }
  } else {
    BroadcastAll("LoadEnd");
  }
  proceed = true;
}

engine::Routine CLoader::cLoad(std::string svalue, int32_t, bool) {
  co_await engine::NextFrame{};
  std::string address = host + "/data/" + svalue + "." + ext;
  bool ok = false;
  bool builtin = engine::Settings::GetInt("content.builtin") != 0;
  auto copy = builtin ? engine::Resources::ReadBytes("internal/android/" + svalue) : std::nullopt;
  if (copy) {
    Log("CLoader - load source: {}", address);
    ok = !currBundle.crypted || UnLoad(*copy);
    if (!ok) Log("CLoader - pack {} is shorter than its header", svalue);
  } else {
    Log("CLoader - error load file: {} error (no download available)", address);
  }
  if (!ok) failed.push_back(svalue);
  FinishQueue(ok);
  inDownload = false;
}

void CLoader::ResetStatics() {
  proceed = false;
  host.clear();
  ext = "webp";
  LoadList.clear();
  currBundle = {};
  inDownload = false;
  maxcontentcount = 0;
  loadmap = false;
  gv = 5;
  map_version = "v0";
  failed.clear();
}

engine::TexturePtr CLoader::LoadTexture(const std::string& name) {
  for (const auto& t : textureList)
    if (t && t->name == name) return t;
  return nullptr;
}

engine::FontPtr CLoader::LoadFont(const std::string& name) {
  for (const auto& f : fontList)
    if (f && f->name == name) return f;
  return nullptr;
}
