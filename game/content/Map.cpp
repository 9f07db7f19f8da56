#include "game/content/Map.h"

#include <array>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Components.h"
#include "game/content/CLoader.h"
#include "game/core/Console.h"
#include "game/hud/HUDLoader.h"
#include "game/hud/HUDSelect.h"
#include "game/menus/GUIMain.h"
#include "game/player/Controll.h"
#include "game/player/Spectator.h"
#include "game/world/PLC.h"

namespace {

constexpr std::array<Map::Viewpoint, 7> kViewpoints = {{
    {"map2", {2.5f, 4.0f, 21.0f}, {-1.15f, -176.75f}},
    {"map3", {10.0f, 6.5f, 8.32f}, {18.5f, -149.0f}},
    {"map4", {0.0f, 6.5f, 13.0f}, {28.5f, -180.0f}},
    {"map5", {-48.0f, -4.8f, -37.0f}, {19.0f, -10.25f}},
    {"map6", {-18.0f, 6.0f, 0.0f}, {14.25f, 90.25f}},
    {"map7", {8.0f, 4.0f, -20.0f}, {7.0f, -39.25f}},
    {"map8", {-20.0f, 6.0f, -23.0f}, {18.5f, 59.25f}},
}};

}  // namespace

const Map::Viewpoint* Map::ViewpointOf(const std::string& map) {
  for (const Viewpoint& v : kViewpoints)
    if (map == v.map) return &v;
  return nullptr;
}

glm::vec4 Map::CaptureTint(int pointsteam) {
  if (pointsteam == 0) return {1.0f, 0.0f, 0.0f, 0.15f};
  if (pointsteam == 1) return {0.0f, 0.0f, 1.0f, 0.05f};
  return {1.0f, 1.0f, 1.0f, 0.05f};
}

void Map::LoadMap() { engine::Routines::Start(apply_light(), this); }

engine::Routine Map::apply_light() {
  // The map's scene, asked for together with the broadcast, is in place one frame later.
  co_await engine::NextFrame{};
  engine::RenderSettings::ambientSkyColor = {0.9f, 0.9f, 0.8f, 1.0f};
  engine::RenderSettings::ambientEquatorColor = {0.7f, 0.7f, 0.6f, 1.0f};
  engine::RenderSettings::ambientGroundColor = {0.4f, 0.4f, 0.5f, 1.0f};
  engine::GameObject* capture = engine::GameObject::Find("map/capture");
  engine::GameObject* block = engine::GameObject::Find("map/block");
  goCapture = capture ? capture->handle() : engine::ObjectHandle();
  goBlock = block ? block->handle() : engine::ObjectHandle();
  blockUntil = 0.0f;
  UpdateCapture(2);
  loading = false;
  CreateSpectator();
  if (GUIMain::goBack) {
    engine::GameObject::Destroy(GUIMain::goBack);
    GUIMain::goBack = nullptr;
  }
  engine::Log("Map - {} set up", mapname);
  // The map is in place: the loading screen gives way to the class cards.
  HUDLoader::SetActive(false);
  HUDSelect::SetActive(true);
  // A spawn that came while the map was still loading takes place now that there is a floor.
  Controll::SpawnPending();
}

void Map::CreateSpectator() {
  Spectator::Create();
  if (const Viewpoint* v = ViewpointOf(mapname)) {
    Spectator::pos = v->pos;
    Spectator::rot = {v->rot.x, v->rot.y, 0.0f};
  }
  Spectator::freeze = true;
}

void Map::UpdateCapture(int pointsteam) {
  engine::GameObject* go = cs ? cs->goCapture.get() : nullptr;
  if (!go) return;
  auto* r = go->GetComponent<engine::MeshRenderer>();
  if (!r) return;
  for (const auto& m : r->materials)
    if (m) m->SetColor("_TintColor", CaptureTint(pointsteam));
}

void Map::StartRound(int timeleft) {
  if (!cs) return;
  cs->blockUntil = engine::Time::time + static_cast<float>(std::max(0, timeleft));
  if (engine::GameObject* b = cs->goBlock.get()) b->SetActive(timeleft > 0);
}

void Map::Update() {
  // The barrier goes when the preparation time is over.
  engine::GameObject* b = goBlock.get();
  if (b && b->activeSelf() && engine::Time::time >= blockUntil) b->SetActive(false);
}

void Map::recv_auth(const gamemsg::RecvAuth& m) {
  // A map that cannot be a pack name can never be loaded, so the match cannot start: leave it.
  if (!CLoader::IsPlainName(m.mapname)) {
    engine::Log("Client - recv_auth: map name refused ({} bytes)", m.mapname.size());
    Console::Command("dropmenu");
    return;
  }
  mapname = m.mapname;
  gamemode = m.gamemode;
  HUDLoader::SetMap(m.mapname, "");
  loading = true;
  if (PLC::cs) PLC::cs->localID = m.localID;
  CLoader::LoadLevel(m.mapname, CLoader::map_version);
}
