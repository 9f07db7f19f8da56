// The map of the current match: its name and game mode, and the set-up that finishes a map once
// its scene is open (ambient light, spectator viewpoint, the hand-over from the loading screen),
// the capture zone's colour and the round-start barrier.
#pragma once
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/net/GameProtocol.h"

class Map : public engine::Component {
 public:
  static inline Map* cs = nullptr;
  /// Name of the map pack and scene ("map1" ...).
  static inline std::string mapname;
  /// 0 team match, 1 knife-only match.
  static inline int gamemode = 0;
  /// A map was asked for and is not set up yet (its download, its scene, its first frame).
  static inline bool loading = false;

  /// The capture-zone marker (its material's "_TintColor" shows the owner) and the round-start
  /// barrier, found in the map's scene.
  engine::ObjectHandle goCapture, goBlock;
  /// Game time until which the barrier stands (the preparation time of the round).
  float blockUntil = 0.0f;

  struct Viewpoint {
    const char* map;
    glm::vec3 pos;
    glm::vec2 rot;  // pitch, yaw
  };
  /// The spectator's viewpoint of MAP, or null for a map without one.
  static const Viewpoint* ViewpointOf(const std::string& map);
  /// The capture zone's tint for the owning team POINTSTEAM.
  static glm::vec4 CaptureTint(int pointsteam);

  void Awake() override { cs = this; }
  void LoadMap() override;
  void Update() override;

  /// Finishes a map whose scene is being opened (a routine: it waits for the scene).
  engine::Routine apply_light();
  static void CreateSpectator();
  static void UpdateCapture(int pointsteam);
  /// A round starts with TIMELEFT seconds of preparation: the barrier stands until they are over.
  static void StartRound(int timeleft);

  /// Handler of the game link: the server's answer to the authentication names the local slot,
  /// the game mode and the map to load.
  static void recv_auth(const gamemsg::RecvAuth& m);

  static void ResetStatics() {
    cs = nullptr;
    mapname.clear();
    gamemode = 0;
    loading = false;
  }
};
