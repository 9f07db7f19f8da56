// The player's local settings that the match reads directly: sound volume, ragdolls and blood.
// The settings screen edits and saves them; Load reads the stored ones.
#pragma once
#include <algorithm>
#include <cmath>

#include "engine/core/Prefs.h"

struct GUIOptions {
  /// Volume of every sound of a match, 0..1.
  static inline float volume = 0.5f;
  /// 1: the dead fall as ragdolls; 0: they play a death animation. Read when avatars are built.
  static inline int ragdoll = 0;
  /// Blood effects on hits when above 0 (not stored).
  static inline int blood = 1;

  /// Reads the stored values; a damaged volume falls back to the default.
  static void Load() {
    float v = engine::Prefs::GetFloat("volume", 0.5f);
    volume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.5f;
    ragdoll = engine::Prefs::GetInt("ragdoll", 0) != 0 ? 1 : 0;
  }
  static void ResetStatics() {
    volume = 0.5f;
    ragdoll = 0;
    blood = 1;
  }
};
