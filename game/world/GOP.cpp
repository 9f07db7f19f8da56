/*
 * Keeps the match's short-lived objects in one static vector and recycles them by kind. Create
 * first looks for an inactive record of the wanted kind, and only when there is none does it
 * instantiate the kind's template through Build. The message handlers at the end turn server
 * events into Create, KillbyUID or Shield calls, while Step, run from Update, expires objects by
 * switching them off, flies tracers and arms throwables. LoadTemplates must have filled the
 * templates before anything new can be built. Pointers returned by Get lead into the vector, so
 * they hold only until the next Create or Clear.
 */
#include "game/world/GOP.h"

#include <cmath>
#include <limits>

#include "engine/assets/Builtin.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Components.h"
#include "engine/physics/Layers.h"
#include "engine/render/Components.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/Scene.h"
#include "game/content/CLoader.h"
#include "game/gui/TEX.h"
#include "game/net/Client.h"
#include "game/player/GUIOptions.h"
#include "game/world/Contact.h"
#include "game/world/Grenade.h"
#include "game/world/Mine.h"
#include "game/world/PLC.h"
#include "game/world/Shield.h"
#include "game/world/Tomahawk.h"

using namespace gamemsg;

namespace {

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Throwable(int c) { return c == GOP::kGrenade || c == GOP::kMine || c == GOP::kTomahawk || c == GOP::kContact; }
// The kinds that get a Rigidbody and carry the server's ids. Only for these does Create store its
// two integer parameters as object id and thrower; for a tracer the first one is a range.
bool Bodied(int c) { return Throwable(c) || c == GOP::kShield; }

// The push a thrown or placed object leaves the hand with.
glm::vec3 Impulse(int c, const glm::vec3& force) {
  // The vertical part is added after scaling, so it does not depend on the throw: force (0, 0, 1)
  // gives a grenade (0, 50, 600) and a shield (0, -100, 50), which drives the shield down.
  switch (c) {
    case GOP::kGrenade:
    case GOP::kContact: return force * 600.0f + glm::vec3(0, 50, 0);
    case GOP::kMine: return force * 200.0f + glm::vec3(0, 25, 0);
    case GOP::kTomahawk: return force * 800.0f + glm::vec3(0, 25, 0);
    case GOP::kShield: return force * 50.0f + glm::vec3(0, -100, 0);
    default: return glm::vec3(0.0f);
  }
}

// The model of a throwable faces the throw; a mine lies flat.
glm::vec3 ModelRotation(int c, const glm::vec3& rot) { return c == GOP::kMine ? glm::vec3(-90.0f, rot.y, 0.0f) : rot; }

// Turns an object's +Z along DIR.
glm::quat Facing(const glm::vec3& dir) {
  // Too short a vector has no direction and gives the identity rotation; a contact charge stopped
  // by a trigger asks for its decal with a zero normal and ends here. The negated comparison also
  // catches a length that is not a number.
  float len = glm::length(dir);
  if (!(len > 1e-6f)) return glm::quat(1, 0, 0, 0);
  glm::vec3 f = dir / len;
  // With a nearly vertical direction the cross product with the Y axis would shrink towards zero
  // and could not be normalized. A floor's normal (0, 1, 0) therefore takes X as up, which gives r
  // = (0, 0, 1) and u = (1, 0, 0).
  glm::vec3 up = std::abs(f.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  // Left-handed, +Z forward: the rows are right, up and forward.
  glm::vec3 r = glm::normalize(glm::cross(up, f));
  glm::vec3 u = glm::cross(f, r);
  return glm::quat_cast(glm::mat3(r, u, f));
}

const char* NamePrefix(int c) {
  switch (c) {
    case GOP::kGrenade: return "ENT_Grenade_";
    case GOP::kMine: return "mine_";
    case GOP::kTomahawk: return "tomahawk_";
    case GOP::kContact: return "ENT_Contact_";
    case GOP::kShield: return "shield_";
    case GOP::kDecal: return "decal_";
    default: return nullptr;
  }
}

void Throw(PullObject& o, engine::Rigidbody* rb, const glm::vec3& force) {
  if (!rb) return;
  // A reused body may still have the motion of its last throw, which would add to the new push.
  rb->velocity = glm::vec3(0.0f);
  rb->angularVelocity = glm::vec3(0.0f);
  // A charge that stuck in its last use was left kinematic by Contact; it has to be freed before
  // the push.
  rb->isKinematic = false;
  rb->continuous = true;
  rb->freezeRotation = glm::bvec3(true);
  // Not undone for the other kinds, because a pooled object is reused only for its own kind.
  if (o.c == GOP::kMine || o.c == GOP::kShield) rb->drag = 1.0f;
  rb->AddForce(Impulse(o.c, force), engine::ForceMode::Impulse);
}

// Where an object of kind C stands, new or reused: at POS, facing ROT (a decal faces out of the
// wall's normal ROT, a tracer along its flight FORCE). The kinds not named here are placed by their
// own rules.
void Place(int c, engine::Transform& tr, const glm::vec3& pos, const glm::vec3& rot, const glm::vec3& force) {
  switch (c) {
    case GOP::kDecal:
      // Lifted a little off the wall so that the two surfaces do not compete for the same depth:
      // with normal (0, 0, 1), a z of 5 becomes 5.02.
      tr.localPosition = pos + rot * 0.02f;
      tr.localRotation = Facing(rot);
      break;
    case GOP::kTracer:
      tr.localPosition = pos;
      tr.localRotation = Facing(force);
      tr.localScale = {0.05f, 0.05f, 10.0f};
      break;
    case GOP::kArrow:
      tr.localPosition = pos;
      tr.SetLocalEulerAngles(rot);
      break;
    case GOP::kBurst: tr.localPosition = pos; break;
    case GOP::kGrenade:
    case GOP::kMine:
    case GOP::kTomahawk:
    case GOP::kContact:
    case GOP::kShield:
      tr.localPosition = pos;
      // Only the shield turns as a whole, and only about the vertical. The other thrown kinds turn
      // their model child instead, in Build and Reset.
      if (c == GOP::kShield) tr.SetLocalEulerAngles({0.0f, rot.y, 0.0f});
      break;
    default: break;
  }
}

// A tracer's flight from ORIGIN towards POINT, at most RANGE long, at a speed of its own.
void Aim(PullObject& o, const glm::vec3& origin, const glm::vec3& point, int range) {
  // POINT is used as a direction: Step moves the tracer by point * dt * speed. Along a unit vector
  // at speed 200 a range of 40 ends the flight after 0.2 s, while a range of 128 lies beyond the
  // 100 covered in the half second of life, so there time ends it.
  o.speed = static_cast<float>(engine::Random::Range(200, 250));
  o.maxdist = static_cast<float>(range);
  o.origin = origin;
  o.point = point;
}

}  // namespace

engine::Rigidbody* PullObject::rb() const { return go ? go->GetComponent<engine::Rigidbody>() : nullptr; }

void GOP::Awake() {
  cs = this;
  LoadTemplates();
}

// Repeats the whole load, so an entry that was null at Awake gets a second chance.
void GOP::LoadEnd() { LoadTemplates(); }

void GOP::LoadTemplates() {
  auto builtin = [](const char* path) { return engine::BuiltinAssets::Template(path); };
  auto either = [&](const char* path, const char* pack) {
    engine::ObjectTemplatePtr t = engine::BuiltinAssets::Template(path);
    return t ? t : CLoader::LoadGameObject(pack);
  };
  // Emptied first so that kinds not listed below stay null, which Create takes as nothing to
  // build.
  templates = {};
  templates[kDecal] = builtin("Prefabs/decal3");
  templates[kTracer] = either("prefabs/tracer", "tracer");
  templates[kGrenade] = either("prefabs/p_weapon_grenade", "p_weapon_grenade");
  templates[kMine] = either("prefabs/p_weapon_mine", "p_weapon_mine");
  templates[kTomahawk] = either("prefabs/p_weapon_tomahawk", "p_weapon_tomahawk");
  templates[kExplosion] = builtin("prefabs/explosion_stylized_medium_originalFire");
  templates[kBurst] = builtin("prefabs/burst-1");
  templates[kContact] = either("prefabs/p_weapon_contact", "p_weapon_contact");
  templates[kScanRed] = builtin("Particle/ParticleScanRed");
  templates[kScanYellow] = builtin("Particle/ParticleScanYellow");
  templates[kScanGreen] = builtin("Particle/ParticleScanGreen");
  templates[kRegen] = builtin("Particle/ParticleRegen");
  templates[kShield] = CLoader::LoadGameObject("p_weapon_shield");
  templates[kArrow] = builtin("prefabs/p_arrow");
  sExplode = engine::BuiltinAssets::Audio("Sounds/explode");
  sUlt = engine::BuiltinAssets::Audio("Sounds/ult2");
  tTomahawk = CLoader::LoadTexture("d_tomahawk");
  tGrenade = CLoader::LoadTexture("d_grenade");
  tContact = CLoader::LoadTexture("d_contact");
}

// A kind needs a value here as well as a template, since Create refuses those with 0. Step's
// thresholds for arming and showing are counted back from these lifetimes, so the two must be
// changed together.
float GOP::LifeOf(int c) {
  switch (c) {
    case kDecal: return 2.0f;
    case kTracer: return 0.5f;
    case kGrenade: return 5.0f;
    case kMine: return 20.0f;
    case kTomahawk: return 5.0f;
    case kExplosion: return 3.0f;
    case kBurst: return 2.0f;
    case kContact: return 5.0f;
    case kScanRed:
    case kScanYellow:
    case kScanGreen: return 2.0f;
    case kRegen: return 3.0f;
    case kShield: return 20.0f;
    case kArrow: return 10.0f;
    default: return 0.0f;
  }
}

void GOP::Create(int c, glm::vec3 pos, const glm::vec3& rot, const glm::vec3& force, const glm::vec4& color, int iparam,
                 int iparam2) {
  if (c < 0 || c >= kKinds || LifeOf(c) == 0.0f) return;  // kinds without an object
  // Done before the check below, which would otherwise turn the position away.
  for (int i = 0; i < 3; ++i)
    if (pos[i] == std::numeric_limits<float>::infinity()) pos[i] = 9999.0f;
  // The push is checked as well as the force because scaling can overflow: 1e36 is finite, but
  // times 600 it exceeds a float and would reach the body as infinity.
  if (!Finite(pos) || !Finite(rot) || !Finite(force) || !Finite(Impulse(c, force))) {
    engine::Log("GOP - Create - kind {} with a value that is not a number, nothing created", c);
    return;
  }
  const float now = engine::Time::time;
  // A record never changes its kind, so a reused object keeps the components, the material and the
  // model handle that Build gave it.
  for (size_t i = 0; i < po.size(); ++i) {
    PullObject& o = po[i];
    engine::GameObject* g = o.go.get();
    if (o.c != c || !g || g->activeSelf()) continue;
    // Explosions are handled by neither Place nor Reset, so this call is what moves a reused one.
    g->transform.SetPosition(pos);
    // An old server id must not stay on the record; Reset writes the new ids back for thrown and
    // placed kinds.
    o.uid = o.ownerid = 0;
    Reset(o, pos, rot, force, color, iparam, iparam2);
    // The old expiry has passed, and without a new one the next Step would switch the object off
    // again.
    o.t = now + o.dt;
    g->SetActive(true);
    ++debug_reused;
    lastp = static_cast<int>(i);
    return;
  }
  if (!templates[static_cast<size_t>(c)]) return;
  // A full pool still serves reuse, which does not grow the vector; only a new object is refused,
  // and nothing is evicted to make room for it.
  if (po.size() >= kPoolSize) {
    engine::Log("GOP - Create - the pool is full ({} objects), kind {} not created", kPoolSize, c);
    return;
  }
  PullObject rec;
  rec.c = c;
  rec.dt = LifeOf(c);
  rec.t = now + rec.dt;
  // Set before Build, which looks up a shield's owner through the record.
  if (Bodied(c)) {
    rec.uid = iparam;
    rec.ownerid = iparam2;
  }
  engine::GameObject* g = Build(c, pos, rot, force, color, rec);
  if (!g) return;
  engine::Scene::DontDestroyOnLoad(g);
  rec.go = g->handle();
  if (c == kTracer) Aim(rec, pos, force, iparam);
  // Growing the vector can move every record, so a PullObject pointer or reference taken earlier
  // is stale from here on. Contact::Stick copies the id before calling Create for this reason.
  po.push_back(std::move(rec));
  if (c == kRegen) lastp = static_cast<int>(po.size() - 1);
}

// Makes once what outlives reuse: components, name, collider and the object's own material. It
// fills the material and model handle of REC, while Create adds the object handle and a tracer's
// flight. What changes with each throw is repeated in Reset, so a new per-throw setting belongs in
// both.
engine::GameObject* GOP::Build(int c, const glm::vec3& pos, const glm::vec3& rot, const glm::vec3& force,
                               const glm::vec4& color, PullObject& rec) {
  engine::GameObject* g = engine::Instantiate(*templates[static_cast<size_t>(c)]);
  if (!g) return nullptr;
  engine::Transform& tr = g->transform;
  if (const char* prefix = NamePrefix(c)) g->name = prefix + std::to_string(g->id());
  Place(c, tr, pos, rot, force);
  switch (c) {
    case kArrow: g->name = "arrow_" + std::to_string(engine::Time::time); break;
    case kExplosion:
    case kScanRed:
    case kScanYellow:
    case kScanGreen: {
      tr.SetPosition(pos);
      auto* s = g->AddComponent<engine::AudioSource>();
      s->volume = 1.0f;
      s->clip = c == kExplosion ? sExplode : sUlt;
      s->spatialBlend = 1.0f;
      s->minDistance = 4.0f;
      s->maxDistance = 32.0f;
      s->playOnAwake = true;
      s->Play();
      break;
    }
    case kRegen: tr.SetPosition(pos); break;
    case kGrenade:
    case kMine:
    case kTomahawk:
    case kContact:
    case kShield: {
      g->SetLayerRecursively(engine::PhysicsLayers::kBodies);
      // If the child is missing, the material and model handles stay empty and the steps that use
      // them are skipped.
      if (engine::Transform* model = tr.Find(c == kShield ? "Gun" : "obj")) {
        if (c != kShield) {
          model->SetLocalEulerAngles(ModelRotation(c, rot));
          // Step shows it 0.1 s after the throw.
          model->gameObject->SetActive(false);
          rec.goObj = model->gameObject->handle();
        }
        if (auto* r = model->gameObject->GetComponent<engine::MeshRenderer>(); r && r->material()) {
          // Each thrown object has its own material: its texture says whose it is.
          r->materials[0] = std::make_shared<engine::Material>(*r->materials[0]);
          rec.mat = r->materials[0];
        }
      }
      if (c == kShield) {
        auto* box = g->AddComponent<engine::BoxCollider>();
        box->size = {1.2f, 2.0f, 0.2f};
        box->center = {0.0f, 1.0f, 0.0f};
        const Player* owner = PLC::GetPlayer(rec.ownerid);
        // SelectWeapon stores the owner's material for slot 2 when it builds that slot's model;
        // until then the shield keeps its own.
        if (owner && owner->skinmat[2] && rec.mat)
          if (engine::Transform* gun = tr.Find("Gun"))
            if (auto* r = gun->gameObject->GetComponent<engine::MeshRenderer>()) r->materials[0] = owner->skinmat[2];
      }
      // Added before the behaviour component below, because Contact looks the body up in its
      // Awake.
      auto* rb = g->AddComponent<engine::Rigidbody>();
      rb->mass = 0.5f;
      rb->interpolate = true;
      rec.c = c;
      Throw(rec, rb, force);
      if (rec.mat) {
        if (c == kGrenade) rec.mat->mainTexture = tGrenade ? tGrenade : rec.mat->mainTexture;
        if (c == kContact) rec.mat->mainTexture = tContact ? tContact : rec.mat->mainTexture;
        if (c == kTomahawk) rec.mat->mainTexture = tTomahawk ? tTomahawk : rec.mat->mainTexture;
        // Only the red part decides. The exact comparison holds because recv_specialdrop passes
        // the literal (1, 0, 0) for team 0 and (0, 0, 1) otherwise.
        if (c == kMine)
          if (engine::TexturePtr tx = TEX::GetTextureByName(color.r == 1.0f ? "red" : "blue")) rec.mat->mainTexture = tx;
        if (c == kGrenade || c == kContact) rec.mat->color = glm::vec4(1.0f);
      }
      if (c == kGrenade || c == kContact) {
        auto* s = g->AddComponent<engine::AudioSource>();
        s->volume = 1.0f;
        s->spatialBlend = 1.0f;
      }
      // The behaviour of each thrown object: its contact rules and reports.
      switch (c) {
        case kGrenade: g->AddComponent<Grenade>(); break;
        case kMine: g->AddComponent<Mine>(); break;
        case kTomahawk: g->AddComponent<Tomahawk>(); break;
        case kContact: g->AddComponent<Contact>(); break;
        default: g->AddComponent<Shield>(); break;
      }
      break;
    }
    default: break;
  }
  return g;
}

// Brings a used object back to the state of a new one. The object must be alive, which Create has
// checked; the handle is not tested again here.
void GOP::Reset(PullObject& o, const glm::vec3& pos, const glm::vec3& rot, const glm::vec3& force, const glm::vec4& color,
                int iparam, int iparam2) {
  engine::GameObject* g = o.go.get();
  engine::Transform& tr = g->transform;
  Place(o.c, tr, pos, rot, force);
  switch (o.c) {
    case kTracer: Aim(o, pos, force, iparam); break;
    case kGrenade:
    case kMine:
    case kTomahawk:
    case kContact:
    case kShield:
      if (engine::GameObject* m = o.goObj.get()) {
        m->transform.SetLocalEulerAngles(ModelRotation(o.c, rot));
        m->SetActive(false);
      }
      // Activated before the push, so the body is in the world to take it.
      g->SetActive(true);
      Throw(o, o.rb(), force);
      o.uid = iparam;
      o.ownerid = iparam2;
      o.status = false;
      // For throwables this is Step's mark that the model has been shown. Left at 1, a reused
      // grenade would stay hidden for its whole flight.
      o.maxdist = 0.0f;
      if (o.c == kTomahawk && o.mat && tTomahawk) o.mat->mainTexture = tTomahawk;
      // The new thrower may be of the other team.
      if (o.c == kMine && o.mat)
        if (engine::TexturePtr tx = TEX::GetTextureByName(color.r == 1.0f ? "red" : "blue")) o.mat->mainTexture = tx;
      break;
    case kScanRed:
    case kScanYellow:
    case kScanGreen:
    case kRegen:
      // They may have been carried by the camera.
      tr.SetParent(nullptr, false);
      // After the detaching, local coordinates are world coordinates; in the other order the old
      // parent would shift the effect.
      tr.localPosition = pos;
      tr.SetLocalEulerAngles(rot);
      break;
    default: break;
  }
}

PullObject* GOP::Get(int uid) {
  // An expired record keeps its id until it is reused, so the test for an active object is what
  // keeps it from being found.
  for (PullObject& o : po)
    if (o.uid == uid && o.go && o.go->activeSelf()) return &o;
  return nullptr;
}

PullObject* GOP::Get(const engine::GameObject* go) {
  if (!go) return nullptr;
  for (PullObject& o : po)
    if (o.go.get() == go && go->activeSelf()) return &o;
  return nullptr;
}

PullObject* GOP::Get() { return lastp >= 0 && lastp < static_cast<int>(po.size()) ? &po[static_cast<size_t>(lastp)] : nullptr; }

// Setting the expiry to 0 leaves the switching off to Step, so the object stays active until then.
void GOP::KillClass(int c) {
  for (PullObject& o : po)
    if (o.c == c && o.go && o.go->activeSelf()) o.t = 0.0f;
}

// Tomahawks are not among these kinds; a detonation message leaves them to their own timer.
void GOP::KillbyUID(int uid) {
  for (PullObject& o : po)
    if ((o.c == kGrenade || o.c == kMine || o.c == kContact || o.c == kShield) && o.uid == uid && o.go &&
        o.go->activeSelf())
      o.t = 0.0f;
}

void GOP::Clear() {
  const size_t n = po.size();
  for (PullObject& o : po)
    if (engine::GameObject* g = o.go.get()) engine::GameObject::Destroy(g);
  po.clear();
  lastp = -1;
  if (PLC::trace) engine::Log("GOP ~ pool cleared: {} objects released, {} left", n, po.size());
}

void GOP::Update() { Step(engine::Time::time, engine::Time::deltaTime); }

void GOP::Step(float now, float dt) {
  for (PullObject& o : po) {
    engine::GameObject* g = o.go.get();
    if (!g || !g->activeSelf()) continue;
    // Also catches the 0 written by KillClass and KillbyUID.
    if (now >= o.t) {
      g->SetActive(false);
      continue;
    }
    if (o.c == kTracer) {
      glm::vec3 step = o.point * dt * o.speed;
      glm::vec3 next = g->transform.localPosition + step;
      // Tested before the move, so a tracer is not drawn beyond its range.
      if (glm::length(next - o.origin) > o.maxdist) {
        o.t = 0.0f;
        g->SetActive(false);
      } else {
        g->transform.localPosition = next;
      }
      continue;
    }
    const float left = o.t - now;
    float show = 0.0f;
    switch (o.c) {
      case kGrenade:
        // With a life of 5 s, less than 3.75 s left means 1.25 s after the throw. Setting the
        // status first makes the report happen once per throw.
        if (!o.status && left < 3.75f) {
          o.status = true;
          // Where the local player's grenade came to rest, reported once.
          if (PLC::IsLocal(o.ownerid) && Client::cs)
            if (engine::Rigidbody* rb = o.rb()) Client::cs->send_entpos(o.uid, rb->transform()->position());
        }
        show = 4.9f;
        break;
      case kMine:
        if (!o.status && left < 0.5f) o.status = true;
        show = 19.9f;
        break;
      case kTomahawk:
      case kContact:
        if (!o.status && left < 3.0f) o.status = true;
        show = 4.9f;
        break;
      default: break;
    }
    // 4.9 of 5 s and 19.9 of 20 s both mean 0.1 s after the throw. Kinds that left the threshold
    // at 0 have no hidden model.
    if (show > 0.0f && o.maxdist == 0.0f && left < show) {
      o.maxdist = 1.0f;
      if (engine::GameObject* m = o.goObj.get()) m->SetActive(true);
    }
  }
}

// ---------------------------------------------------------------- handlers of the game link

void GOP::recv_specialdrop(const RecvSpecialDrop& m) {
  const Player* p = PLC::GetPlayer(m.id);
  if (!p) {
    if (m.id < 0 || m.id >= PLC::MAX_PLAYERS) engine::Log("GOP - recv_specialdrop - player id {} out of range", m.id);
    return;
  }
  static constexpr int kKindOf[] = {kGrenade, kMine, kTomahawk, kContact, kShield};
  // A kind outside 0..4 creates nothing, yet the throw is still animated below.
  if (m.kind >= 0 && m.kind < 5) {
    const int c = kKindOf[m.kind];
    // The shield's root is at its foot, as its box reaches from 0 to 2 above it, so a received y
    // of 3 puts the root at 2.
    glm::vec3 pos{m.x, c == kShield ? m.y - 1.0f : m.y, m.z};
    glm::vec4 color = p->team == 0 ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 0, 1, 1);
    Create(c, pos, {0.0f, m.ry, 0.0f}, {m.fx, m.fy, m.fz}, color, m.uid, m.id);
  }
  PLC::PlayAnimation(m.id, "Throw0");
}

void GOP::recv_detonate(const RecvDetonate& m) {
  PullObject* o = Get(m.uid);
  if (o && o->c == kShield) {
    // A shield does not explode: it folds away and leaves the pool a moment later.
    if (Shield* s = o->go ? o->go->GetComponent<Shield>() : nullptr) s->SetDestroy(m.uid);
    return;
  }
  // The explosion is made even when no object with this id is in the pool, so a detonation is seen
  // in either case. O must not be used after Create.
  KillbyUID(m.uid);
  Create(kExplosion, {m.x, m.y, m.z}, glm::vec3(0.0f), glm::vec3(0.0f), {0, 0, 0, 1}, 0, 0);
  if (PLC::trace) engine::Log("GOP ~ object {} explodes at {} {} {}", m.uid, m.x, m.y, m.z);
}

void GOP::recv_bolt(const RecvBolt& m) {
  Create(kArrow, {m.x, m.y, m.z}, {m.ax, m.ay, m.az}, glm::vec3(0.0f), {0, 0, 0, 1}, 0, 0);
}

// Only forgets the records. Destroying the objects is Clear's work, so Clear has to run first if
// they are to go.
void GOP::ResetStatics() {
  cs = nullptr;
  po.clear();
  lastp = -1;
  debug_reused = 0;
  templates = {};
  sExplode.reset();
  sUlt.reset();
  tTomahawk.reset();
  tGrenade.reset();
  tContact.reset();
}
