/*
 * Resolves one pellet from eye to target. Trace casts a ray from the rig's camera, checks that the
 * way back is open, and then asks CheckPlayerDamage and, failing that, CheckEntDamage what was
 * struck. Player hits are only appended to the caller's list, while object and bolt reports go to
 * the client at once. Roster and pool are reached mostly through the replaceable functions in
 * ShotTrace::targets, although player records still come straight from PLC.
 */
#include "game/weapons/ShotTrace.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/GameObject.h"
#include "engine/anim/Animator.h"
#include "game/net/Client.h"
#include "game/player/GUIOptions.h"
#include "game/world/GOP.h"
#include "game/world/PlayerObject.h"
#include "game/weapons/Shooter.h"
#include "game/world/DelayDestroy.h"
#include "game/world/PLC.h"

using engine::GameObject;
using engine::PhysicsLayers;

namespace {

// The name of the head's bone, which carries the head hit box.
constexpr const char* kHeadBone = "Bip001 Head";

// How long a blood splash lives: its drops have fallen by then.
constexpr float kBloodSeconds = 2.0f;

void PlayKnife(const WeaponRig& rig, const engine::AudioClipPtr& clip) {
  engine::AudioSource* src = rig.source();
  if (!clip || !src) return;
  src->volume = 1.0f;
  src->pitch = engine::Random::Range(0.9f, 1.1f);
  src->PlayOneShot(clip);
}

// The filter of every ray of a shot: the default layers, the players' hit boxes among the
// triggers, never the shooter's own body.
struct ShotFilter {
  // QueryFilter holds only a pointer to this function, so both live in one object that must
  // outlast the query. A copied ShotFilter would still point into the original.
  std::function<bool(const engine::Collider*)> accept = [](const engine::Collider* c) {
    return ShotTrace::ShotAccepts(c->gameObject(), c->isTrigger);
  };
  engine::QueryFilter filter;
  explicit ShotFilter(const WeaponRig& rig) {
    filter.hitTriggers = true;
    filter.accept = &accept;
    filter.ignore = rig.controller.get();
  }
};

// Gives no player for a null object or an unset lookup, so callers need not test either.
std::optional<int> PlayerOf(const GameObject* obj) {
  return ShotTrace::targets.playerOf && obj ? ShotTrace::targets.playerOf(obj) : std::nullopt;
}

void Create(int kind, const glm::vec3& pos, const glm::vec3& rot, const glm::vec3& force, int iparam) {
  if (ShotTrace::targets.create) ShotTrace::targets.create(kind, pos, rot, force, iparam, 0);
}

}  // namespace

// The lambdas capture nothing and consult the roster and pool when called, so the table can be
// built once at static initialisation and still follow later changes.
ShotTargets ShotTrace::GameTargets() {
  ShotTargets t;
  t.playerOf = [](const GameObject* obj) -> std::optional<int> {
    const Player* p = obj ? PLC::GetPlayer(&obj->transform) : nullptr;
    if (!p || !p->po) return std::nullopt;
    return p->index;
  };
  t.flinch = [](int index, int heldSlot) {
    Player* p = PLC::GetPlayer(index);
    engine::Animator* an = p && p->po ? p->po->an() : nullptr;
    if (!an) return;
    // Slots other than 0 and 1, including -1 for no known weapon, start no clip, yet the layer
    // weight and the two flags below are still set.
    if (heldSlot == 0)
      an->Play("Damage" + std::to_string(engine::Random::Range(0, 3)), 1);
    else if (heldSlot == 1)
      an->Play("DamageHandgun", 1);
    an->SetLayerWeight(1, 1.0f);
    p->resetanim = p->skipframe = true;
  };
  t.poolOf = [](const GameObject* obj) -> std::optional<ShotTargets::Pooled> {
    const PullObject* o = GOP::Get(obj);
    if (!o) return std::nullopt;
    return ShotTargets::Pooled{o->c, o->uid, o->ownerid};
  };
  t.create = [](int kind, const glm::vec3& pos, const glm::vec3& rot, const glm::vec3& force, int iparam, int iparam2) {
    GOP::Create(kind, pos, rot, force, {0.0f, 0.0f, 0.0f, 1.0f}, iparam, iparam2);
  };
  return t;
}

// The ragdoll test comes first so that even solid ragdoll colliders are passed through. With a
// null object, a solid collider is accepted and a trigger refused.
bool ShotTrace::ShotAccepts(const GameObject* obj, bool isTrigger) {
  if (obj && obj->layer == PhysicsLayers::kRagdolls) return false;
  return !isTrigger || (obj && obj->layer == PhysicsLayers::kAvatars);
}

bool ShotTrace::Trace(engine::PhysicsWorld& world, const WeaponRig& rig, Weapon& w, const glm::vec3& dir,
                      const glm::vec3& offset, std::vector<AttackData>& hits) {
  GameObject* camObj = rig.camera.get();
  if (!camObj) return false;
  const bool knife = w.slot == 3;
  glm::vec3 m(0.0f), e(0.0f), right(1.0f, 0.0f, 0.0f);
  if (w.goMuzzle && w.model()) {
    m = w.goMuzzle->transform.position();
    e = w.goMuzzle->transform.eulerAngles();
    right = w.goMuzzle->transform.right();
  }
  // Weapons without a muzzle object or a model leave no tracer, and m and e then stay zero and
  // unused.
  const bool tracer = w.goMuzzle != nullptr && w.model() != nullptr;
  if (knife) PlayKnife(rig, Shooter::knife_slash);
  const glm::vec3 camPos = camObj->transform.position();
  ShotFilter sf(rig);
  engine::RaycastHit hit;
  // On a miss the tracer gets a fixed 128 instead of a measured length, and no hit, decal or
  // report follows.
  if (!world.Raycast(camPos, dir, knife ? kKnifeRange : kGunRange, &hit, sf.filter)) {
    if (tracer) Create(8, m + right * 2.5f, e + offset * 90.0f, dir, 128);
    return false;
  }
  // The way back to the eye must be open through the map (layer 0). It starts a hair off the
  // surface, which would otherwise block its own way back.
  glm::vec3 back = camPos - hit.point;
  // The guard avoids dividing by a length near zero and keeps the 0.01 step shorter than the way
  // back. For a hit 10 units away, the check starts 9.99 units from the eye.
  float backLen = glm::length(back);
  if (backLen > 0.02f) {
    glm::vec3 from = hit.point + back / backLen * 0.01f;
    if (world.Linecast(from, camPos, nullptr, engine::QueryFilter::Layers(PhysicsLayers::Bit(PhysicsLayers::kWorld))))
      return false;
  }
  // The minimum is measured from the muzzle but the length passed on from the eye: a hit.distance
  // of 20.7 gives 20 - 5 = 15.
  if (tracer && glm::distance(m, hit.point) > kTracerMinDistance)
    Create(8, m + right * 2.5f, e + offset * 90.0f, dir, static_cast<int>(hit.distance) - 5);
  if (knife) w.PlayClip("fire1");
  // Players are tested before pooled objects, and a player hit returns here, so it leaves no decal
  // and sends no bolt.
  if (CheckPlayerDamage(world, hit, dir, hits)) {
    if (knife) PlayKnife(rig, Shooter::knife_body);
    return knife;
  }
  if (knife) PlayKnife(rig, Shooter::knife_wall);
  const bool struck = CheckEntDamage(hit);
  Create(0, hit.point, hit.normal, glm::vec3(0.0f), 0);
  // Only weapon 23 reports where its bolt landed, and not when CheckEntDamage counted the object
  // as struck.
  if (!struck && w.idx == 23 && Client::cs) Client::cs->send_bolt(0, hit.point, camObj->transform.eulerAngles());
  return knife;
}

bool ShotTrace::CheckPlayerDamage(engine::PhysicsWorld& world, const engine::RaycastHit& hit,
                                  const glm::vec3& dir, std::vector<AttackData>& hits) {
  GameObject* obj = hit.gameObject();
  std::optional<int> index = PlayerOf(obj);
  Player* p = index ? PLC::GetPlayer(*index) : nullptr;
  if (!p) return false;
  int hitbox = 0;
  // With currPos.y at 10, a hit at height 11.6 goes on to the head test, while one at 11.4 stays
  // hitbox 0.
  if (hit.point.y > p->currPos.y + kHeadBand) {
    // Above the band a hit counts on the head when the head's own box was struck, or when the
    // probe on beyond the body's box meets the same player's head. The probe looks both ways
    // along its span, since it may start inside a head box that stands out of the body's.
    const GameObject* struckObj = hit.collider ? hit.collider->gameObject() : obj;
    if (struckObj && struckObj->name == kHeadBone) {
      hitbox = 1;
    } else {
      std::function<bool(const engine::Collider*)> headOnly = [](const engine::Collider* c) {
        return c->gameObject() && c->gameObject()->name == kHeadBone;
      };
      engine::QueryFilter hf;
      hf.hitTriggers = true;
      hf.accept = &headOnly;
      const glm::vec3 a = hit.point + dir * 0.1f, b = hit.point + dir * 1.0f;
      engine::RaycastHit probe;
      for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        // Comparing with index keeps the head of another player standing close behind from
        // counting as this player's.
        if (world.Linecast(from, to, &probe, hf) && probe.collider && PlayerOf(probe.collider->gameObject()) == index) {
          hitbox = 1;
          break;
        }
      }
    }
  }
  // The hit is recorded before the blood and flinch, so neither the blood option nor a missing
  // template affects damage.
  hits.push_back({p->index, hitbox, hit.point});
  if (GUIOptions::blood >= 1) {
    const auto& t = Shooter::blood[static_cast<size_t>(engine::Random::Range(0, 5))];
    if (t) {
      if (GameObject* splash = engine::Instantiate(*t)) {
        splash->transform.localPosition = hit.point;
        splash->AddComponent<DelayDestroy>(kBloodSeconds);
      }
    }
  }
  if (targets.flinch) {
    // An id without a weapon record yields null and is passed on as slot -1.
    const Weapon* held = Shooter::Get(p->currwid);
    targets.flinch(p->index, held ? held->slot : -1);
  }
  return true;
}

// True means the object absorbed the shot, which also stops Trace from sending a bolt report.
// Objects whose owner is no longer found count as not struck.
bool ShotTrace::CheckEntDamage(const engine::RaycastHit& hit) {
  if (!targets.poolOf) return false;
  std::optional<ShotTargets::Pooled> o = targets.poolOf(hit.gameObject());
  if (!o) return false;
  const Player* owner = PLC::GetPlayer(o->ownerid);
  if (!owner) return false;
  if (o->kind == 22) {
    if (Client::cs) Client::cs->send_entdamage(0, o->uid, hit.point);
    return true;
  }
  if (o->kind == 13) {
    const Player* local = PLC::GetLocalPlayer();
    // The shooter's own and teammates' objects of this kind return false unreported, so Trace
    // treats them like plain surface.
    if (PLC::IsLocal(o->ownerid) || (local && local->team == owner->team)) return false;
    if (Client::cs) Client::cs->send_entdamage(0, o->uid, hit.point);
    return true;
  }
  // Other kinds count as struck but send no damage report.
  return true;
}
