// The progress screen shown while content packs download; it also drives the download queue.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/gui/Rect.h"
#include "engine/scene/Component.h"

class Loader : public engine::Component {
 public:
  static inline float currprogress = 0.0f;
  static inline float progress = 0.0f;
  static inline engine::TexturePtr tLogo;

  engine::Rect rFullCenter;
  engine::TexturePtr tBack;
  std::array<engine::TexturePtr, 21> tProgress;

  /// The progress circle (0..20) shown for a displayed progress of P (0..1).
  static int CircleIndex(float p);

  /// Marks a download running and starts CLoader::cLoad for the pack.
  static void Load(const std::string& svalue, int32_t version, bool crypted);

  /// Takes the next queued pack when no download is running.
  void Update() override;
  /// Loads the background, the logo and the 21 progress circles from the built-in images.
  void Awake() override;
  /// The progress screen, while a start-up download runs or packs wait in the queue.
  void OnGUI() override;
  void LoadEnd() override {}

  static void ResetStatics();
};
