// The pre-match lobby: its members as the master server lists them, and the shown flag.
#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"

/// One lobby member.
struct PlayerLobby {
  int gid = 0;
  std::string playername;
  int team = 0;
  int classid = 0;
};

class GUILobby : public engine::Component {
 public:
  static inline GUILobby* cs = nullptr;
  static inline bool show = false;
  static inline std::vector<PlayerLobby> pl;

  void Awake() override { cs = this; }
  static void SetActive(bool val) { show = val; }

  static void ResetStatics() {
    cs = nullptr;
    show = false;
    pl.clear();
  }
};
