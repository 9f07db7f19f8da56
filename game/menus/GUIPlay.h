// The play-queue screen: the three match-making queues and their status texts.
#pragma once
#include <array>
#include <string>

#include "engine/scene/Component.h"

class GUIPlay : public engine::Component {
 public:
  static inline GUIPlay* cs = nullptr;
  static inline bool show = false;
  /// Status text of queues 0..2 (set by the master server's status message); entry 3 unused.
  static inline std::array<std::string, 4> sQueue = {"В ОЧЕРЕДИ N/A", "В ОЧЕРЕДИ N/A", "В ОЧЕРЕДИ N/A", ""};

  void Awake() override { cs = this; }

  static void ResetStatics() {
    cs = nullptr;
    show = false;
    sQueue = {"В ОЧЕРЕДИ N/A", "В ОЧЕРЕДИ N/A", "В ОЧЕРЕДИ N/A", ""};
  }
};
