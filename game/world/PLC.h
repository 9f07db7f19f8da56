// The player roster of a match: ten slots by server-assigned player id, the local player's slot,
// and the game-server messages that write them.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/assets/ObjectTemplate.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/net/GameProtocol.h"
#include "game/world/Player.h"
#include "game/world/PlayerObject.h"

/// The roster component (on "Core", for the whole process). Players are referred to by their
/// id everywhere; an operation given an id outside 0..9 or an empty slot does nothing (an id
/// outside 0..9 from the server logs one line). Each described player has an avatar that the
/// per-frame step moves smoothly towards the last received position.
class PLC : public engine::Component {
 public:
  static constexpr int MAX_PLAYERS = 10;

  static inline PLC* cs = nullptr;
  /// A local game with no server (developer map load).
  static inline bool localgame = false;

  /// Roster slot of the local player; -1 until the game server's authentication reply (kept
  /// when the roster is cleared).
  int localID = -1;
  std::array<std::optional<Player>, MAX_PLAYERS> pl;

  /// Logs what the avatars do (the world.trace setting).
  static inline bool trace = false;
  static inline float tTrace = 0.0f;
  /// The trace's longest real frame since its last lines, and the real time of the last frame.
  static inline float traceLongest = 0.0f, traceReal = 0.0f;
  /// Which part the last lookup by transform or collider matched: 0 body, 1 head.
  static inline int hitbox = 0;

  /// Avatar, ragdoll, muzzle flash and blood templates and the team materials (built-in).
  static inline engine::ObjectTemplatePtr pgoPlayer, pgoRagdol;
  static inline std::array<engine::ObjectTemplatePtr, 6> pgoMuzzle{};  // by MuzzleKind
  static inline std::array<engine::ObjectTemplatePtr, 5> pgoBlood{};
  static inline std::array<engine::MaterialPtr, 2> mSkinPlayer{};
  enum MuzzleKind { kAutomatic, kSubmachinegun, kShotgun, kSniper, kHandgun, kSilent, kNoMuzzle };
  /// The flash a weapon shows in another player's hands.
  static int MuzzleOf(int wid);

  /// Scene objects of the match that go after a while (ragdolls, blood), by expiry.
  struct Timed {
    engine::ObjectHandle go;
    float until;
  };
  static inline std::vector<Timed> timed;
  static constexpr float kRagdollLife = 20.0f;

  void Awake() override;
  void LoadEnd() override;
  /// Smoothing, upper-body bookkeeping, footsteps and muzzle flashes of every avatar.
  void Update() override;

  /// The record in slot ID, or null.
  static Player* GetPlayer(int id);
  /// Null while localID < 0, else GetPlayer(localID).
  static Player* GetLocalPlayer();
  static bool IsLocal(int id) { return cs && id >= 0 && id == cs->localID; }

  /// A new record in slot ID (team 2 until described); the slot's previous record is replaced.
  static void Create(int id, const std::string& name, int level);
  /// Team, class, health limit, speed, weapons and skins of a player.
  static void UpdatePlayer(int id, int team, int classid, int maxhealth, int defaultspeed,
                           const std::array<int, 4>& wid, const std::array<int, 4>& sid);
  static void Delete(int id);
  /// Empties every slot (leaving a match, the menu preview); localID stays.
  static void Clear();
  static void Health(int id, int val, int val2);
  /// A new target position and look angles; the key flags give the walk direction.
  static void Move(int id, const glm::vec3& pos, float rx, float ry, int bitmask);
  /// A remote player appears at POS facing ROTATION at once (no smoothing from where it was).
  static void Spawn(int id, const glm::vec3& pos, float rotation);
  /// Victim VID died by ID's weapon WID; HITBOX 1 when the killing hit was to the head (it
  /// pushes the ragdoll's head rather than its chest).
  static void Kill(int id, int vid, int hitbox, int wid);
  /// The weapon of loadout slot SLOT is now in hand: its model is built on first use.
  static void SelectWeapon(int id, int slot);
  /// A remote player fired: sound, upper-body shot, muzzle flash and tracer.
  static void Shoot(int id);
  /// ID hit VID (VBOX 1: the head): blood on the victim.
  static void Damage(int id, int vid, int vbox);
  static void Reload(int id);
  /// Effect 0: the regeneration effect at the player's feet.
  static void SetEffect(int id, int effid);
  /// Builds the avatar of a described player (the slot's record must exist).
  static std::shared_ptr<PlayerObject> CreatePlayer(int id, int team, int classid);
  /// Death ragdoll of PO pushed away from killer ID by weapon WID; HEAD picks the part pushed.
  static void RagdollCreate(int id, PlayerObject& po, int wid, bool head);
  /// Upper-body one-shot ANIMNAME.
  static void PlayAnimation(int id, const std::string& animname);
  /// Ends a finished upper-body one-shot and returns to the holding pose.
  static void UpdateAnimation(Player& p);
  /// Smooths P's displayed position and heading towards its target over DT seconds.
  static void LerpMove(Player& p, float dt);
  /// Puts the local player's avatar, and its record's place, where the local controller's body
  /// stands, facing its way; false when there is no such body.
  static bool FollowLocalBody(Player& p);
  static void TraceDeath(const char* how, int vid, int id, const PlayerObject& po);
  static void DebugAnimation(int id, const std::string& animname);
  static void DebugAnimationState(int id, int state);
  /// The player whose avatar root (hitbox 0) or head (hitbox 1) is T, or null.
  static Player* GetPlayer(const engine::Transform* t);
  /// The player whose body (hitbox 0) or head box (hitbox 1) is C, or null.
  static Player* GetPlayer(const engine::Collider* c);
  static int GetHitbox() { return hitbox; }
  /// Destroys ragdolls and blood left by the match.
  static void ClearTimed();
  static void SetSpeed(int id, int speed);
  static void SetScore(int id, int score, int frags, int deaths, int damage);
  /// Every enemy of the local player shows its name tag and mark until now + SECONDS.
  static void RevealEnemies(float seconds);

  // Handlers of the game link (main thread, from its dispatch).
  static void recv_pos(const gamemsg::RecvPos& m);
  static void recv_playerinfo(const gamemsg::RecvPlayerInfo& m);
  static void recv_attack(const gamemsg::RecvAttack& m);
  static void recv_disconnect(const gamemsg::RecvDisconnect& m);
  static void recv_health(const gamemsg::RecvHealth& m);
  static void recv_kill(const gamemsg::RecvKill& m);
  static void recv_spawn(const gamemsg::RecvSpawn& m);
  static void recv_reload(const gamemsg::RecvReload& m);
  static void recv_setspeed(const gamemsg::RecvSetSpeed& m);
  static void recv_effect(const gamemsg::RecvEffect& m);
  static void recv_changeweapon(const gamemsg::RecvChangeWeapon& m);
  static void recv_playerscore(const gamemsg::RecvPlayerScore& m);
  static void recv_playerupdate(const gamemsg::RecvPlayerUpdate& m);

  static void ResetStatics();
  /// One trace line per remote avatar alive: where it is drawn and where it is heading.
  static void TraceDrawn();
};
