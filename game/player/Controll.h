// The local player's presence in a match: the body and its two cameras, the first-person view
// of a living player and the orbiting view of a dead one, the look sensitivity, the recoil kick,
// and leaving a match.
#pragma once
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/net/GameProtocol.h"

namespace engine {
class Camera;
class CharacterMotor;
}  // namespace engine
class ExampleCharacterController;
class ExamplePlayer;
class OrbitCamera;

class Controll : public engine::Component {
 public:
  static inline Controll* cs = nullptr;
  /// Team chosen by the master server for the next match.
  static inline int team = 0;
  /// The player's own name.
  static inline std::string playername = "default";
  /// Gameplay input is live (false while a menu is open, while dead, in the lobby).
  static inline bool lockcursor = false;
  static inline float sens = 5.0f;
  static inline float zoomsens = 5.0f;
  /// Ultimate-skill charge as the game server reports it.
  static inline int timeultimate = 0;
  static inline std::string sTimeultimate = "0%";
  /// Speed percentage / 100 from the server.
  static inline float speed_factor = 1.0f;
  /// Eye height of the camera target above the body root, m.
  static constexpr float camheight = 1.6256f;
  static inline bool inDeath = false;
  /// Game time of the last death.
  static inline float death_time = 0.0f;
  /// Current upward camera kick, degrees.
  static inline float shake_x = 0.0f;
  /// Set at spawn: the camera levels its pitch once.
  static inline bool spawnrotation = false;
  static inline float timecd0 = 0.0f, timecd1 = 0.0f;

  void Awake() override { cs = this; }

  // The match objects, while they exist (null otherwise).
  static engine::GameObject* goControll() { return body_.get(); }
  static engine::GameObject* goCamera() { return camera_.get(); }
  static engine::GameObject* goWeaponCamera() { return weaponCamera_.get(); }
  static engine::Camera* csCam();
  static engine::Camera* csWeaponCam();
  static ExampleCharacterController* cc();
  static engine::CharacterMotor* motor();
  static OrbitCamera* oc();
  static ExamplePlayer* ep();

  /// Builds the body "Controll" (layer 10) with its motor and controller, "CameraTarget", the
  /// main camera with the rig, the weapon camera and the input bridge on "Core".
  static void CreateControllNew();
  static bool isActive() { return goControll() != nullptr; }
  static void DestroyControll();
  /// Puts the body at POS; the view keeps its heading and levels its pitch.
  static void Spawn(const glm::vec3& pos, float rotation);
  /// The roster's spawn of the local slot: the spectator goes, the body is built once, the HUD
  /// and the first-person view come, and control is live. DEFAULTSPEED: the record's percent
  /// (0: not described yet, the run speed stays).
  static void SpawnLocal(const glm::vec3& pos, float rotation, int defaultspeed);
  /// Runs a local spawn held back while the map was loading (the map calls it when it is set up).
  static void SpawnPending();
  /// Stable and air speed limits from a speed percentage (0 leaves them).
  static void SetSpeedLimits(int defaultspeed);
  /// The local player died: orbit view at 6 m, no more control.
  static void Kill();
  /// Leaves the match (the end of a match, a lost or refused connection, the menus, the console):
  /// the one place that releases everything the match created: the game link, the body and its
  /// cameras, the spectator, the roster, the pool, the map (a map still loading included), the
  /// weapons in hand and the HUD's match state. What outlives a match on purpose stays: the
  /// local slot id, chat and kill feed, the results screen's copy, the menu background.
  static void DropMenu();
  static void Jump();
  static void AddShake(float x, float y, float amount);
  static void UpdateShake();
  static void SetSpeed(int val) { speed_factor = static_cast<float>(val) / 100.0f; }
  static float GetServerTime() { return 0.0f; }
  /// Whether gameplay input may be live again (closing a menu or overlay): never for the dead.
  static void SetLockCursor(bool v) { lockcursor = v && !inDeath; }

  // Handler of the game link.
  static void recv_ultimate(const gamemsg::RecvUltimate& m);

  static void ResetStatics();

 private:
  static inline engine::ObjectHandle body_, camera_, weaponCamera_;
  struct PendingSpawn {
    glm::vec3 pos;
    float rotation;
    int defaultspeed;
  };
  static inline std::optional<PendingSpawn> pending_;
};
