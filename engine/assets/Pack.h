// Content packs: a zip archive (opened from memory) with a manifest and its assets by kind -
// textures, sprites, materials, object templates, audio clips, fonts - or one scene (a map).
// The format is described in content/PACKS.md.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/io/Archive.h"

namespace engine {

/// An opened pack: every asset decoded, in manifest order. Releasing the pack releases only
/// what nobody else holds (assets handed out stay alive with their holders).
class Pack {
 public:
  static constexpr const char* kManifest = "manifest.json";
  static constexpr int kFormat = 1;

  /// Opens BYTES as a pack. Any fault - not a zip, over the limits, a bad manifest, a damaged
  /// image, model, clip or font, a reference to a missing asset - fails the whole pack: null with
  /// ERROR naming the fault.
  static std::unique_ptr<Pack> Open(std::vector<uint8_t> bytes, std::string* error, const ArchiveLimits& limits = {});

  ~Pack();

  std::string name;  // from the manifest
  std::vector<TexturePtr> textures;
  std::vector<SpritePtr> sprites;
  std::vector<MaterialPtr> materials;
  std::vector<ObjectTemplatePtr> templates;
  std::vector<AudioClipPtr> audio;
  std::vector<FontPtr> fonts;
  /// The scene of a map pack (its root object and everything below), null for asset packs.
  ObjectTemplatePtr scene;

  bool isScene() const { return scene != nullptr; }
};

/// Opening a pack on a worker thread, so that decoding does not stall the frame loop; the
/// content loader's routine waits for done().
class PackOpen {
 public:
  explicit PackOpen(std::vector<uint8_t> bytes, ArchiveLimits limits = {});
  ~PackOpen();
  PackOpen(const PackOpen&) = delete;
  PackOpen& operator=(const PackOpen&) = delete;

  bool done() const { return done_.load(std::memory_order_acquire); }
  /// Blocks up to SECONDS for the worker to finish; true once done(). A frame with nothing else
  /// to do waits here instead of spinning through empty frames.
  bool WaitFor(double seconds);
  /// The opened pack (null on failure) once done(); joins the worker.
  std::unique_ptr<Pack> Take();
  /// Why it failed, once done().
  const std::string& error() const { return error_; }

 private:
  std::thread worker_;
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  std::condition_variable finished_;
  std::unique_ptr<Pack> pack_;
  std::string error_;
};

}  // namespace engine
