// The player roster of a match: which slot is the local player, and whether the match is local.
#pragma once
#include "engine/scene/Component.h"

/// The roster component. The ten player slots and their operations come with the roster itself;
/// the game link sets the local slot here.
class PLC : public engine::Component {
 public:
  static inline PLC* cs = nullptr;
  /// A local game with no server (developer map load).
  static inline bool localgame = false;

  /// Roster slot 0..9 of the local player.
  int localID = 0;

  void Awake() override { cs = this; }

  static void ResetStatics() {
    cs = nullptr;
    localgame = false;
  }
};
