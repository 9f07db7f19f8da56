// The pool of a match's transient objects (tracers, decals, explosions, ability effects, thrown
// and placed objects, bolts), referred to by kind and by the server's object id, and the
// game-server messages that create them.
#pragma once
#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/ObjectTemplate.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/net/GameProtocol.h"

namespace engine {
class Rigidbody;
}

/// One pooled object: active while in use, inactive and free for reuse of its kind.
struct PullObject {
  int c = 0;
  engine::ObjectHandle go;
  float dt = 0.0f;  // lifetime, fixed per kind
  float t = 0.0f;   // game time of expiry; 0 expires at the next step
  float speed = 0.0f;
  /// Tracers: the farthest travel from origin; throwables: 1 once the model has been shown.
  float maxdist = 0.0f;
  glm::vec3 origin{0.0f};
  engine::MaterialPtr mat;
  engine::ObjectHandle goObj;  // a throwable's visible model, hidden for the first moments
  int uid = 0;
  int ownerid = 0;
  bool status = false;  // armed (throwables)
  glm::vec3 point{0.0f};  // tracer direction

  engine::Rigidbody* rb() const;
};

/// The object pool (on "Core"). Objects are created only through Create, reused once free,
/// never destroyed during a match, and all go with the match (Clear, from Controll.DropMenu).
class GOP : public engine::Component {
 public:
  enum Kind {
    kDecal = 0,
    kTracer = 8,
    kGrenade = 12,
    kMine = 13,
    kTomahawk = 14,
    kExplosion = 15,
    kBurst = 16,
    kContact = 17,
    kScanRed = 18,
    kScanYellow = 19,
    kScanGreen = 20,
    kRegen = 21,
    kShield = 22,
    kArrow = 23,
    kKinds = 24
  };

  static inline GOP* cs = nullptr;
  /// The most objects the pool holds: far more than a full match keeps alive at once (tracers
  /// live half a second, decals two), so only a flood of a server's messages reaches it.
  static constexpr size_t kPoolSize = 512;
  /// Every pooled object, in creation order.
  static inline std::vector<PullObject> po;
  /// Index into po of the object most recently reused (or created, for kind 21); -1 for none.
  static inline int lastp = -1;
  static inline int debug_reused = 0;
  /// Templates by kind (null: the kind has none or it is missing).
  static inline std::array<engine::ObjectTemplatePtr, kKinds> templates{};
  static inline engine::AudioClipPtr sExplode, sUlt;
  static inline engine::TexturePtr tTomahawk, tGrenade, tContact;

  void Awake() override;
  void LoadEnd() override;
  /// Expiry, tracer flight and the throwables' arming timers.
  void Update() override;

  /// Lifetime of kind C in seconds (0 for kinds without an object).
  static float LifeOf(int c);
  /// Activates an object of kind C; see the kinds. For throwables IPARAM is the server's object
  /// id and IPARAM2 the thrower; for tracers IPARAM is the farthest travel in metres. A value
  /// that is not a number, or a position at minus infinity, creates nothing (one log line); plus
  /// infinity is taken as 9999.
  static void Create(int c, glm::vec3 pos, const glm::vec3& rot, const glm::vec3& force, const glm::vec4& color, int iparam,
                     int iparam2);
  /// The first active object with server id UID, or null.
  static PullObject* Get(int uid);
  static PullObject* Get(const engine::GameObject* go);
  /// The object most recently reused (or a new regeneration effect), or null.
  static PullObject* Get();
  /// Every active object of kind C expires at the next step.
  static void KillClass(int c);
  /// Every active grenade, mine, contact charge or shield with server id UID expires at the next step.
  static void KillbyUID(int uid);
  /// Destroys every pooled object and empties the pool.
  static void Clear();
  /// Advances every active object by DT seconds at game time NOW.
  static void Step(float now, float dt);

  // Handlers of the game link (main thread, from its dispatch).
  static void recv_specialdrop(const gamemsg::RecvSpecialDrop& m);
  static void recv_detonate(const gamemsg::RecvDetonate& m);
  static void recv_bolt(const gamemsg::RecvBolt& m);

  static void ResetStatics();

 private:
  static void LoadTemplates();
  static engine::GameObject* Build(int c, const glm::vec3& pos, const glm::vec3& rot, const glm::vec3& force,
                                   const glm::vec4& color, PullObject& rec);
  static void Reset(PullObject& o, const glm::vec3& pos, const glm::vec3& rot, const glm::vec3& force,
                    const glm::vec4& color, int iparam, int iparam2);
};
