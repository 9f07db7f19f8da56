// The platform's game-services sign-in: the ID token for the master server.
#pragma once
#include <string>

#include "engine/scene/Component.h"

class GP : public engine::Component {
 public:
  /// The ID tokens longer than this are sent in two parts.
  static constexpr size_t kPartLength = 1000;

  static inline GP* cs = nullptr;
  /// The ID token cut into two parts: its first 1000 characters and the rest.
  static inline std::string p0;
  static inline std::string p1;

  /// Cuts TOKEN into p0 and p1.
  static void SetToken(const std::string& token);

  static void ResetStatics();
};
