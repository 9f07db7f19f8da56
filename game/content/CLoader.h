// The content loader: the queue of content packs, loading one pack at a time, asset lookups.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Routine.h"
#include "engine/io/DownloadCache.h"
#include "game/content/Scramble.h"

namespace engine {
class Pack;
}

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
/// started by the Loader's queue driver. Each pack comes from its built-in copy or over HTTP(S),
/// is unscrambled when marked so, opened, and emptied kind by kind into the asset lists that the
/// lookups search. When a queue is done, LoadEnd (start-up) or LoadMap (map) is broadcast.
class CLoader {
 public:
  using LoadBundle = ::LoadBundle;

  /// Length of the prefix a scrambled pack keeps as it is; the packer uses the same constant.
  static constexpr int32_t HEADER_SKIP = PackScramble::HEADER_SKIP;

  static inline bool proceed = false;
  static inline std::string host;
  static inline std::string ext = "webp";
  static inline std::vector<LoadBundle> LoadList;
  static inline LoadBundle currBundle;
  static inline bool inDownload = false;
  static inline int32_t maxcontentcount = 0;
  static inline bool loadmap = false;
  static inline std::shared_ptr<engine::Pack> mapBundle;
  static inline int32_t gv = 5;
  static inline std::string map_version = "v0";
  static inline std::string CURRPATH;
  static inline std::vector<std::string> assetdir;

  static inline std::vector<engine::MaterialPtr> materialList;
  static inline std::vector<engine::ObjectTemplatePtr> gameobjectList;
  static inline std::vector<engine::TexturePtr> textureList;
  static inline std::vector<engine::SpritePtr> spriteList;
  static inline std::vector<engine::AudioClipPtr> audioList;
  static inline std::vector<engine::FontPtr> fontList;

  /// Names of the packs of the current queue that failed to load.
  static inline std::vector<std::string> failed;

  /// Seconds an unpaced frame (the start-up queue) may block on a download or the pack worker
  /// before it lets the frame go; paced frames never block.
  static constexpr double UNPACED_WAIT = 0.005;
  static inline double unpacedWait = UNPACED_WAIT;

  /// A pack or map name from outside (a game server, the console) is only ever letters, digits,
  /// "_" and "-", at most 64 characters: it becomes a download address and a resource name.
  static bool IsPlainName(const std::string& name);

  static void Init();
  static void AddPack();
  static void LoadLevel(const std::string& packname, const std::string& _version);
  static engine::Routine cLoad(std::string svalue, int32_t version, bool crypted);
  /// Unscrambles DATA in place: every byte pair from HEADER_SKIP on is swapped back. Returns
  /// false (leaving DATA as it is) when DATA is shorter than HEADER_SKIP.
  static bool UnLoad(std::vector<uint8_t>& data);
  /// Delivers the message named FUN ("LoadEnd", "LoadMap", "OnResize") to every component.
  static void BroadcastAll(const std::string& fun, const std::string& msg = {});

  static engine::MaterialPtr LoadMaterial(const std::string& name);
  static engine::ObjectTemplatePtr LoadGameObject(const std::string& name);
  static engine::TexturePtr LoadTexture(const std::string& name);
  static engine::AudioClipPtr LoadAudio(const std::string& name);
  static engine::FontPtr LoadFont(const std::string& name);
  static engine::SpritePtr LoadSprite(const std::string& name);

  /// Leaving a match: releases the map pack with everything loaded from it and loads the empty
  /// scene "null" (which destroys the map's objects); a map still queued or loading is dropped
  /// (it never opens its scene nor broadcasts LoadMap). Nothing else when no map is open.
  static void ReleaseMap();

  /// The scene a map pack opens: its name up to the first "_" ("map6" for "map6_v0").
  static std::string SceneName(const std::string& packname);

  /// The 37 start-up pack names in queue order.
  static const std::vector<std::string>& StartupPacks();

  /// The download cache of packs fetched from the content host (the folder of the setting
  /// content.cache, opened at its first use; null when the setting is empty).
  static engine::DownloadCache* Cache();
  /// Empties the download cache; empty when it could, else what went wrong.
  static std::string ClearCache();

  /// Puts every static field back to its initial value (tests).
  static void ResetStatics();

 private:
  static void FinishQueue(bool ok);
  // GEN: the map request a map pack's load belongs to (-1 for other packs).
  static void EndPack(bool ok, int32_t gen);
  // Counts map requests and leavings: a map load whose request is no longer the current one
  // belongs to a match already left.
  static inline int32_t mapGeneration = 0;
  static inline std::unique_ptr<engine::DownloadCache> cache;
};
