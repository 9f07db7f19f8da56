// The content loader: the queue of content packs, loading one pack at a time, asset lookups.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Routine.h"

/// One queued content pack.
struct LoadBundle {
  std::string name;
  bool loaded = false;
  bool dontdestroy = false;
  int32_t version = 0;
  int32_t size = 1;
  bool crypted = false;
};

/// Content packs: queued at start-up (37 packs) or for a map, loaded one at a time by cLoad,
/// started by the Loader's queue driver. When a queue is done, LoadEnd (start-up) or LoadMap
/// (map) is broadcast to every component.
class CLoader {
 public:
  using LoadBundle = ::LoadBundle;

  /// Length of the prefix a scrambled pack keeps as it is; the packer uses the same value.
  static constexpr int32_t HEADER_SKIP = 64;

  static inline bool proceed = false;
  static inline std::string host;
  static inline std::string ext = "webp";
  static inline std::vector<LoadBundle> LoadList;
  static inline LoadBundle currBundle;
  static inline bool inDownload = false;
  static inline int32_t maxcontentcount = 0;
  static inline bool loadmap = false;
  static inline int32_t gv = 5;
  static inline std::string map_version = "v0";
  /// Names of the packs of the current queue that failed to load.
  static inline std::vector<std::string> failed;

  static inline std::vector<engine::TexturePtr> textureList;
  static inline std::vector<engine::FontPtr> fontList;
  static engine::TexturePtr LoadTexture(const std::string& name);
  static engine::FontPtr LoadFont(const std::string& name);
  static void Init();
  static void AddPack();
  static void LoadLevel(const std::string& packname, const std::string& version);
  static engine::Routine cLoad(std::string svalue, int32_t version, bool crypted);
  /// Unscrambles DATA in place: every byte pair from HEADER_SKIP on is swapped back. Returns
  /// false (leaving DATA as it is) when DATA is shorter than HEADER_SKIP.
  static bool UnLoad(std::vector<uint8_t>& data);
  static void UnLoad(uint8_t* data, size_t len);
  /// Delivers the message named FUN ("LoadEnd", "LoadMap", "OnResize") to every component.
  static void BroadcastAll(const std::string& fun, const std::string& msg = {});

  /// The 37 start-up pack names in queue order.
  static const std::vector<std::string>& StartupPacks();

  /// Puts every static field back to its initial value (tests).
  static void ResetStatics();

 private:
  static void FinishQueue(bool ok);
};
