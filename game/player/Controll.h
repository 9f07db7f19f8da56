// The local player's presence in a match: identity, team, look sensitivity and leaving a match.
#pragma once
#include <string>

#include "engine/scene/Component.h"
#include "game/net/GameProtocol.h"

class Controll : public engine::Component {
 public:
  static inline Controll* cs = nullptr;
  /// Team chosen by the master server for the next match.
  static inline int team = 0;
  /// The player's own name.
  static inline std::string playername = "default";
  /// Gameplay input is live.
  static inline bool lockcursor = false;
  static inline float sens = 5.0f;
  static inline float zoomsens = 5.0f;
  /// Ultimate-skill charge as the game server reports it.
  static inline int timeultimate = 0;
  static inline std::string sTimeultimate = "0%";
  /// Speed percentage / 100 from the server.
  static inline float speed_factor = 1.0f;

  void Awake() override { cs = this; }

  /// Leaves the match (the end of a match, a lost or refused connection, the menus, the console):
  /// the one place that releases everything the match created: the game link, the roster, the
  /// pool, the map (a map still loading included), the weapons in hand and the HUD's match
  /// state. What outlives a match on purpose stays: the local slot id, chat and kill feed, the
  /// results screen's copy, the menu background.
  static void DropMenu();
  static void SetSpeed(int val) { speed_factor = static_cast<float>(val) / 100.0f; }

  // Handler of the game link.
  static void recv_ultimate(const gamemsg::RecvUltimate& m);

  static void ResetStatics();
};
