// The player roster of a match: ten slots by server-assigned player id, the local player's slot,
// and the game-server messages that write them.
#pragma once
#include <array>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "game/net/GameProtocol.h"
#include "game/world/Player.h"

/// The roster component (on "Core", for the whole process). Players are referred to by their
/// id everywhere; an operation given an id outside 0..9 or an empty slot does nothing. The
/// operations keep the replicated record; the avatar that shows a record is added with the
/// avatars and follows it.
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

  void Awake() override { cs = this; }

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
  /// Victim VID died by ID's weapon WID.
  static void Kill(int id, int vid, int hitbox, int wid);
  /// The weapon of loadout slot SLOT is now in hand.
  static void SelectWeapon(int id, int slot);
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

  static void ResetStatics() {
    cs = nullptr;
    localgame = false;
  }
};
