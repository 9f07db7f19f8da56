// The player-name screen: the master server's verdict on the last name asked for.
#pragma once
#include "engine/scene/Component.h"

class GUIName : public engine::Component {
 public:
  static inline GUIName* cs = nullptr;
  static inline bool show = false;
  /// The master server's verdict on the last name: -1 none, 0 accepted, 1 wrong length, 2 not
  /// allowed, 3 taken.
  static inline int errorname = -1;

  void Awake() override { cs = this; }
  static void SetActive(bool v) {
    show = v;
    errorname = -1;
  }

  static void ResetStatics() {
    cs = nullptr;
    show = false;
    errorname = -1;
  }
};
