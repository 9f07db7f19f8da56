// The local player's weapon rig in a tiny world: a camera at eye height looking along +Z, a
// weapon camera, a body and a sound source; enemies and friends as hit boxes; the client's sends
// recorded as decoded messages.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Components.h"
#include "engine/physics/Layers.h"
#include "engine/render/Components.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/content/Map.h"
#include "game/core/Game.h"
#include "game/economy/GUIInv.h"
#include "game/hud/HUD.h"
#include "game/net/Client.h"
#include "game/net/MessageIO.h"
#include "game/player/Controll.h"
#include "game/weapons/Shooter.h"
#include "game/weapons/ShotTrace.h"
#include "game/world/PLC.h"
#include "tests/support/TinyWorld.h"

// Tests place targets with Soldier, arm the player with Hold, advance with Tick, and then read
// what the weapon did from the sent messages and the created effects. The local player is roster
// index 0 on team 0, so a soldier on team 0 is a teammate and one on team 1 an enemy.
struct HandlingFixture : ::testing::Test {
  using Bytes = std::vector<uint8_t>;
  // Raw messages in the order sent. They pile up over a test, so a test clears the list before a
  // phase whose messages it counts from zero.
  std::vector<Bytes> sent;
  engine::GameObject* body = nullptr;
  engine::GameObject* cam = nullptr;
  engine::Camera* camera = nullptr;
  GUIInv inv;
  /// Hit-box object id -> roster index.
  std::map<uint64_t, int> boxes;
  struct Made {
    int kind;
    glm::vec3 pos, rot, force;
    int iparam;
  };
  std::vector<Made> created;
  // Object id to the kind, uid and owner that poolOf reports. It starts empty, so a struck object
  // counts as pooled only after a test enters it here.
  std::map<uint64_t, ShotTargets::Pooled> pooled;

  static constexpr float kEye = 1.6f;

  void SetUp() override {
    engine::Time::Reset();
    // Starting at 100 puts a nextattack of 0 in the past, so a weapon from Hold can fire on the
    // first Tick. The fixed seed below makes random draws repeat from run to run.
    engine::Time::time = 100.0f;
    engine::Random::Seed(7);
    inv.PostAwake();
    Shooter::InitWeapons();
    engine::GameObject* boot = engine::GameObject::Create("Main");
    boot->AddComponent<Client>();
    // The span only views the message, so its bytes are copied to outlive the call.
    Client::onSend = [this](std::span<const uint8_t> m) { sent.emplace_back(m.begin(), m.end()); };
    engine::GameObject* core = engine::GameObject::Create("Core");
    core->AddComponent<PLC>();
    PLC::cs->localID = 0;
    AddPlayer(0, 0);
    body = engine::GameObject::Create("body");
    body->layer = engine::PhysicsLayers::kBodies;
    // The camera hangs under the body and the weapon camera under the camera, so moving the body
    // carries both. With the body at the origin the eye is at (0, 1.6, 0).
    cam = engine::GameObject::Create("camera", body);
    cam->transform.localPosition = {0, kEye, 0};
    camera = cam->AddComponent<engine::Camera>();
    camera->fieldOfView = Shooter::kNormalFov;
    engine::GameObject* wcam = engine::GameObject::Create("weaponcamera", cam);
    wcam->AddComponent<engine::Camera>();
    cam->AddComponent<engine::AudioSource>();
    Shooter::rig.camera = cam->handle();
    Shooter::rig.weaponCamera = wcam->handle();
    Shooter::rig.controller = body->handle();
    Shooter::rig.audio = cam->handle();
    Shooter::rig.inDeath = false;
    Controll::lockcursor = true;
    // Climbs from the struck object through its parents until an id is registered. A hit on a
    // soldier's head box therefore resolves through the root, the one object Soldier enters in
    // boxes.
    ShotTrace::targets.playerOf = [this](const engine::GameObject* o) -> std::optional<int> {
      for (; o; o = o->transform.parent() ? o->transform.parent()->gameObject : nullptr)
        if (auto it = boxes.find(o->id()); it != boxes.end()) return it->second;
      return std::nullopt;
    };
    ShotTrace::targets.poolOf = [this](const engine::GameObject* o) -> std::optional<ShotTargets::Pooled> {
      if (auto it = pooled.find(o ? o->id() : 0); it != pooled.end()) return it->second;
      return std::nullopt;
    };
    // Effects are only recorded, not spawned, so tests can count them by kind; the last argument
    // is dropped.
    ShotTrace::targets.create = [this](int kind, const glm::vec3& pos, const glm::vec3& rot, const glm::vec3& force,
                                       int iparam, int) { created.push_back({kind, pos, rot, force, iparam}); };
  }

  void TearDown() override {
    Controll::lockcursor = false;
    game::Shutdown();
    PLC::ResetStatics();
  }

  void AddPlayer(int id, int team, int classid = 0) {
    PLC::Create(id, "p" + std::to_string(id), 1);
    PLC::UpdatePlayer(id, team, classid, 100, 100, {0, 4, 5, 17}, {255, 255, 255, 255});
  }

  /// A standing player ID of TEAM with its feet at FEET: a body box 0..1.88 m and a head box.
  engine::GameObject* Soldier(int id, int team, glm::vec3 feet) {
    // An index already on the roster keeps its old team, and TEAM is then ignored. This lets a
    // test destroy a soldier and place the same index again.
    if (!PLC::GetPlayer(id)) AddPlayer(id, team);
    PLC::GetPlayer(id)->currPos = feet;
    engine::GameObject* root = engine::GameObject::Create("soldier" + std::to_string(id));
    root->layer = engine::PhysicsLayers::kAvatars;
    root->transform.localPosition = feet;
    auto* b = root->AddComponent<engine::BoxCollider>();
    b->isTrigger = true;
    // Half the 0.4 depth lies before the feet position: a soldier at z = 1.0 has its near face at
    // z = 0.8.
    b->size = {0.6f, 1.88f, 0.4f};
    b->center = {0, 0.94f, 0};
    engine::GameObject* head = engine::GameObject::Create("Bip001 Head", root);
    head->layer = engine::PhysicsLayers::kAvatars;
    // The head box spans 1.57 to 1.87 m in height and starts 0.05 m in front of the feet position,
    // while the body box starts 0.2 m in front. A level shot from the front at head height thus
    // enters the body box first.
    head->transform.localPosition = {0, 1.72f, 0.1f};
    auto* h = head->AddComponent<engine::BoxCollider>();
    h->isTrigger = true;
    h->size = {0.26f, 0.3f, 0.3f};
    boxes[root->id()] = id;
    return root;
  }

  /// Puts weapon ID in hand, ready to fire, filled as a spawn fills it: a gun's magazine and
  /// reserve full, a knife's and a special's left at zero.
  Weapon& Hold(int id) {
    // Sets the carried weapons to 0, 4, 5 and 17, but ID need not be one of them: it is fetched
    // and put in hand directly.
    Shooter::SetWeapon(0, 4, 5, 17, 255, 255, 255, 255);
    Weapon& w = *Shooter::Get(id);
    if (w.slot <= 1) {
      w.Refill();
    } else {
      w.currclip = w.currammo = 0;
    }
    Shooter::cw = id;
    Shooter::nextattack = 0.0f;
    Shooter::inReload = false;
    return w;
  }

  // Decodes the recorded messages of type M in sending order. The second byte holds the message
  // id, and the size check comes first so that a shorter message is never indexed.
  template <class M>
  std::vector<M> Sent() const {
    std::vector<M> out;
    for (const Bytes& b : sent)
      if (b.size() >= 2 && b[1] == static_cast<uint8_t>(M::kId)) out.push_back(DecodeMessage<M>(std::span<const uint8_t>(b)));
    return out;
  }
  size_t Count(gamemsg::Out id) const {
    size_t n = 0;
    for (const Bytes& b : sent) n += b.size() >= 2 && b[1] == static_cast<uint8_t>(id);
    return n;
  }
  // Undecoded copies, for tests that check the length on the wire.
  std::vector<Bytes> Raw(gamemsg::Out id) const {
    std::vector<Bytes> out;
    for (const Bytes& b : sent)
      if (b.size() >= 2 && b[1] == static_cast<uint8_t>(id)) out.push_back(b);
    return out;
  }
  size_t Made(int kind) const {
    size_t n = 0;
    for (const auto& c : created) n += c.kind == kind;
    return n;
  }

  /// Advances the game clock by DT and runs the weapon step's parts that depend on it.
  void Tick(float dt) {
    // The clock moves before the updates, so they see the time at the end of the step. A deadline
    // inside DT is met in that same Tick, and the reload step runs before the attack step.
    engine::Time::time += dt;
    engine::Time::deltaTime = dt;
    Shooter::UpdateReload();
    Shooter::UpdateZoom();
    Shooter::UpdateThrow();
    Shooter::UpdateAttack();
    Shooter::UpdateMuzzle();
  }
};
