// The progress screen shown while content packs download; it also drives the download queue.
#pragma once
#include <cstdint>
#include <string>

#include "engine/scene/Component.h"

class Loader : public engine::Component {
 public:
  static inline float currprogress = 0.0f;
  static inline float progress = 0.0f;

  /// Marks a download running and starts CLoader::cLoad for the pack.
  static void Load(const std::string& svalue, int32_t version, bool crypted);

  /// Takes the next queued pack when no download is running.
  void Update() override;
  void LoadEnd() override {}

  static void ResetStatics();
};
