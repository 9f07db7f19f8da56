/*
 * Turns the distance walked in a player's record into footstep sounds. Once dist passes the mark
 * tFS, UpdateAudio probes the floor, moves the mark on and plays a random clip for that floor
 * through the avatar's source. The probe classifies the floor by the name of the material it hits,
 * and loaded clips stay in one map shared by all players until ResetStatics empties it.
 */
#include "game/world/PlayerAudio.h"

#include <map>
#include <string>

#include "engine/assets/Builtin.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Components.h"
#include "game/player/GUIOptions.h"
#include "game/world/PLC.h"

namespace {

// Clips by floor and step number, loaded on first use (a miss is remembered too).
std::map<std::pair<int, int>, engine::AudioClipPtr>& Clips() {
  static std::map<std::pair<int, int>, engine::AudioClipPtr> clips;
  return clips;
}

}  // namespace

int PlayerAudio::FloorOfMaterial(const std::string& name) {
  // Seven characters are the least that hold a full tag at 4..6; on a name shorter than four,
  // substr would throw.
  if (name.size() < 7) return kConcrete;
  const std::string tag = name.substr(4, 3);
  if (tag == "MET") return kMetal;
  if (tag == "GRA") return kGrass;
  if (tag == "SAN") return kSand;
  return kConcrete;
}

int PlayerAudio::GetMaterialDown(const glm::vec3& pos) {
  // From a hand's breadth above the feet, so a foot resting exactly on the floor finds it.
  engine::RaycastHit hit;
  const glm::vec3 from = pos + glm::vec3(0.0f, 0.05f, 0.0f);
  // The ray starts 0.05 m up and is 0.15 m long, so it ends 0.10 m below POS; feet higher than
  // that above the floor give kNone.
  if (!engine::PhysicsWorld::Current().Raycast(from, {0, -1, 0}, 0.15f, &hit,
                                               engine::QueryFilter::Layers(engine::PhysicsLayers::Bit(0))))
    return kNone;
  const engine::GameObject* go = hit.collider ? hit.collider->gameObject() : nullptr;
  const auto* r = go ? go->GetComponent<engine::MeshRenderer>() : nullptr;
  if (!r || r->materials.empty()) return kConcrete;
  size_t sub = hit.submeshIndex >= 0 ? static_cast<size_t>(hit.submeshIndex) : 0;
  // The index is clamped to the last material: submesh 3 with two materials reads entry 1. The
  // empty check above keeps size() - 1 from wrapping.
  const engine::MaterialPtr& m = r->materials[std::min(sub, r->materials.size() - 1)];
  return m ? FloorOfMaterial(m->name) : kConcrete;
}

engine::AudioClipPtr PlayerAudio::Clip(int floor, int n) {
  auto key = std::make_pair(floor, n);
  auto& clips = Clips();
  if (auto it = clips.find(key); it != clips.end()) return it->second;
  static const char* const kNames[] = {"Concrete", "Metal", "Grass", "Sand"};
  // Must come before kNames is indexed, since kNone is -1.
  if (floor < 0 || floor > 3) return nullptr;
  const std::string k = kNames[floor];
  engine::AudioClipPtr c = engine::BuiltinAssets::Audio("Sounds/footsteps/" + k + "/" + k + std::to_string(n));
  clips[key] = c;
  return c;
}

void PlayerAudio::UpdateAudio(Player& p, const engine::Transform* t) {
  // Not before the first movement: a player who stands makes no step.
  if (p.health == 0 || p.dist <= p.tFS) return;
  const glm::vec3 at = t ? t->localPosition : p.currPos;
  const int floor = GetMaterialDown(at);
  if (floor == kNone) return;  // tried again next frame
  // Counted from dist, not from the old mark, so distance covered without a floor below gives one
  // step on landing rather than a burst. At dist 10 the next mark lies between 12.25 and 12.35.
  p.tFS = p.dist + 2.25f + engine::Random::Range(0.0f, 0.1f);
  const int n = engine::Random::Range(1, floor == kGrass ? 5 : 4);
  engine::AudioSource* a = p.po ? p.po->audio() : nullptr;
  engine::AudioClipPtr c = Clip(floor, n);
  if (!a || !c) return;
  a->volume = PLC::IsLocal(p.index) ? 0.5f : 1.0f;
  a->pitch = engine::Random::Range(0.9f, 1.05f);
  a->PlayOneShot(c);
}

void PlayerAudio::ResetStatics() { Clips().clear(); }
