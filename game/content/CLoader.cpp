#include "game/content/CLoader.h"

#include <fmt/format.h>

#include "engine/assets/Pack.h"
#include "engine/core/Log.h"
#include "engine/core/Memory.h"
#include "engine/core/Platform.h"
#include "engine/core/Settings.h"
#include "engine/io/DownloadCache.h"
#include "engine/io/Http.h"
#include "engine/io/Resources.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/core/Console.h"

using engine::Log;
using engine::LogError;

namespace {

// The map pack's scene is built by this builder when CLoader loads the scene of the map.
bool builderAdded = false;

bool BuildMapScene(const std::string& name) {
  if (!CLoader::mapBundle || !CLoader::mapBundle->scene) return false;
  if (CLoader::SceneName(CLoader::mapBundle->name) != name) return false;
  return engine::Instantiate(*CLoader::mapBundle->scene) != nullptr;
}

// Pack names end up in addresses and resource paths, and a map's name comes from the game
// server: only letters, digits, "_" and "-" are accepted.
template <typename T>
std::shared_ptr<T> FindByName(const std::vector<std::shared_ptr<T>>& list, const std::string& name) {
  for (const auto& p : list)
    if (p && p->name == name) return p;
  return nullptr;
}

// How long a frame may block on the download or the pack worker: a short while when frames run
// unpaced (the start-up queue, nothing else to do), not at all when frames are paced.
double IdleWait() { return engine::Application::runUnpaced ? CLoader::unpacedWait : 0.0; }

}  // namespace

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

bool CLoader::IsPlainName(const std::string& n) {
  if (n.empty() || n.size() > 64) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

void CLoader::Init() {
  if (!builderAdded) {
    engine::Scene::AddBuilder(BuildMapScene);
    builderAdded = true;
  }
  loadmap = false;
  if (proceed) {
    BroadcastAll("LoadEnd");
    return;
  }
  materialList.clear();
  gameobjectList.clear();
  spriteList.clear();
  textureList.clear();
  audioList.clear();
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
    for (const std::string& n : StartupPacks()) LoadList.push_back({n, false, false, gv, 1, true});
  }
  maxcontentcount = static_cast<int32_t>(LoadList.size());
}

void CLoader::LoadLevel(const std::string& packname, const std::string& _version) {
  ++mapGeneration;
  loadmap = true;
  LoadList.clear();
  failed.clear();
  LoadList.push_back({packname + "_" + _version, false, true, gv, 1, false});
  maxcontentcount = 1;
}

bool CLoader::UnLoad(std::vector<uint8_t>& data) {
  if (data.size() < static_cast<size_t>(HEADER_SKIP)) return false;
  PackScramble::SwapPairs(data.data(), data.size());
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

std::string CLoader::SceneName(const std::string& packname) { return packname.substr(0, packname.find('_')); }

engine::MaterialPtr CLoader::LoadMaterial(const std::string& name) { return FindByName(materialList, name); }
engine::ObjectTemplatePtr CLoader::LoadGameObject(const std::string& name) { return FindByName(gameobjectList, name); }
engine::TexturePtr CLoader::LoadTexture(const std::string& name) { return FindByName(textureList, name); }
engine::AudioClipPtr CLoader::LoadAudio(const std::string& name) { return FindByName(audioList, name); }
engine::FontPtr CLoader::LoadFont(const std::string& name) { return FindByName(fontList, name); }
engine::SpritePtr CLoader::LoadSprite(const std::string& name) { return FindByName(spriteList, name); }

void CLoader::ReleaseMap() {
  ++mapGeneration;
  if (loadmap) {
    LoadList.clear();
    loadmap = false;
  }
  // Only a match has a map to leave: in the menus there is no map scene to unload.
  if (!mapBundle) return;
  mapBundle.reset();
  engine::Scene::Load("null");
}

// Every way out of cLoad ends here: a failed pack is named, the queue is finished if this was
// its last pack, and the next pack may start.
void CLoader::EndPack(bool ok, int32_t gen) {
  if (gen >= 0 && gen != mapGeneration) {
    Log("CLoader - map {} dropped: its match was left", currBundle.name);
    inDownload = false;
    return;
  }
  if (!ok) failed.push_back(currBundle.name);
  FinishQueue(ok);
  inDownload = false;
}

// Ends a queue once its last pack was taken, whether that pack loaded or not: the start-up
// must reach the menus even when a pack is missing, so every failure is named instead, in the
// log and on the console.
void CLoader::FinishQueue(bool ok) {
  if (!LoadList.empty()) return;
  if (!failed.empty()) {
    std::string names;
    for (const auto& n : failed) names += (names.empty() ? "" : ", ") + n;
    Console::Log("CLoader - packs failed to load: " + names);
  }
  if (loadmap) {
    loadmap = false;
    if (ok) {
      Log("CLoader - broadcast LoadMap");
      BroadcastAll("LoadMap");
      engine::Scene::Load(SceneName(currBundle.name));
    } else {
      // Without its map a match cannot be played: leave it the way a failed game-server connect
      // does, instead of waiting on the loading screen for a map that will never come.
      Console::Log("map " + currBundle.name + " could not be loaded");
      Console::Command("dropmenu");
    }
  } else {
    Log("CLoader - broadcast LoadEnd");
    BroadcastAll("LoadEnd");
  }
  proceed = true;
}

engine::Routine CLoader::cLoad(std::string svalue, int32_t, bool) {
  const int32_t gen = currBundle.dontdestroy ? mapGeneration : -1;
  // 1. Hand freed memory back before each pack, then let a frame pass.
  engine::CollectMemory();
  co_await engine::NextFrame{};


  std::string address = host + "/data/" + svalue + "." + ext;
  if (!IsPlainName(svalue)) {
    LogError("CLoader - error load file: {} error (bad pack name)", address);
    EndPack(false, gen);
    co_return;
  }
  // 2-3. The built-in copy, else a download.
  std::vector<uint8_t> bytes;
  bool builtin = engine::Settings::GetInt("content.builtin") != 0;
  auto copy = builtin ? engine::Resources::ReadBytes("internal/android/" + svalue) : std::nullopt;
  if (copy) {
    Log("CLoader - load source: {}", address);
    bytes = std::move(*copy);
  } else {
    // A pack kept from an earlier download is asked for with a conditional request: the host
    // answers "304 Not Modified" without the body when the pack is still the same.
    const int32_t version = currBundle.version;
    engine::DownloadCache* kept = address.rfind("http", 0) == 0 ? Cache() : nullptr;
    std::optional<engine::DownloadCache::Entry> entry = kept ? kept->Open(svalue, version) : std::nullopt;
    engine::HttpOptions opt;
    opt.caFile = engine::Settings::GetString("content.cafile");
    if (entry) opt.headers = engine::DownloadCache::ConditionalHeaders(*entry);
    std::unique_ptr<engine::HttpRequest> req = engine::HttpRequest::Get(address, opt);
    // Awaiters are named and capture plain pointers: g++ 12 may destroy the temporaries of a
    // co_await expression twice. The request lives in this frame, so the pointer stays valid.
    engine::HttpRequest* r = req.get();
    engine::WaitUntil downloaded{[r] { return r->Poll(IdleWait()); }};
    co_await downloaded;
    if (entry && req->status() == 304) {
      bytes = std::move(entry->bytes);
      Log("CLoader - not modified: {} ({} bytes from the cache)", svalue, bytes.size());
    } else if (!req->ok()) {
      LogError("CLoader - error load file: {} error ({})", address, req->error());
      EndPack(false, gen);
      co_return;
    } else {
      bytes = req->TakeBody();
      Log("downloaded: {}", bytes.size());
      if (kept) kept->Store(svalue, version, {req->Header("ETag"), req->Header("Last-Modified"), bytes});
    }
  }
  if (currBundle.crypted && !UnLoad(bytes)) {
    LogError("CLoader - error load file: {} error (pack shorter than its {}-byte header)", address, HEADER_SKIP);
    EndPack(false, gen);
    co_return;
  }

  // 4. Open the pack from memory on a worker thread and wait for it.
  auto open = std::make_unique<engine::PackOpen>(std::move(bytes));
  engine::PackOpen* o = open.get();
  engine::WaitUntilReady opened{[o] { return o->WaitFor(IdleWait()); }};
  co_await opened;
  std::shared_ptr<engine::Pack> pack = open->Take();
  if (!pack) {
    LogError("CLoader - error open pack: {} error ({})", svalue, open->error());
    EndPack(false, gen);
    co_return;
  }

  // 5-6. Asset packs are emptied into the lists one kind per frame; a map keeps its scene.
  if (!pack->isScene()) {
    textureList.insert(textureList.end(), pack->textures.begin(), pack->textures.end());
    co_await engine::NextFrame{};
    spriteList.insert(spriteList.end(), pack->sprites.begin(), pack->sprites.end());
    co_await engine::NextFrame{};
    materialList.insert(materialList.end(), pack->materials.begin(), pack->materials.end());
    co_await engine::NextFrame{};
    gameobjectList.insert(gameobjectList.end(), pack->templates.begin(), pack->templates.end());
    co_await engine::NextFrame{};
    audioList.insert(audioList.end(), pack->audio.begin(), pack->audio.end());
    co_await engine::NextFrame{};
    fontList.insert(fontList.end(), pack->fonts.begin(), pack->fonts.end());
    co_await engine::NextFrame{};
  }

  // 7-8. Keep the map pack (its scene is built when the map scene loads); release the others.
  if (currBundle.dontdestroy && gen == mapGeneration) mapBundle = pack;
  pack.reset();
  EndPack(true, gen);
}

engine::DownloadCache* CLoader::Cache() {
  const std::string dir = engine::Settings::GetString("content.cache");
  if (dir.empty()) return nullptr;
  if (!cache) cache = engine::OpenFileCache(dir);
  return cache.get();
}

std::string CLoader::ClearCache() {
  engine::DownloadCache* c = Cache();
  return c ? c->Clear() : std::string();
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
  mapBundle.reset();
  mapGeneration = 0;
  gv = 5;
  map_version = "v0";
  CURRPATH.clear();
  assetdir.clear();
  materialList.clear();
  gameobjectList.clear();
  textureList.clear();
  spriteList.clear();
  audioList.clear();
  fontList.clear();
  failed.clear();
  unpacedWait = UNPACED_WAIT;
  cache.reset();
}
