// The local player's presence in a match: identity, team, look sensitivity and leaving a match.
#pragma once
#include <string>

#include "engine/scene/Component.h"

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

  void Awake() override { cs = this; }

  /// Leaves the match: closes the game link and returns to the main menu.
  static void DropMenu();

  static void ResetStatics();
};
