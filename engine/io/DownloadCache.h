// The download cache: files fetched from a server, kept between runs under a name and version
// with the validators the server sent (ETag, Last-Modified) and a hash of their bytes, so that the
// next run asks with a conditional request and takes them from here when nothing changed.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// Where downloads are kept. The desktop keeps them as files (OpenFileCache); a platform without
/// files backs the same interface with its own storage.
class DownloadCache {
 public:
  struct Entry {
    std::string etag;          ///< the server's ETag, empty when it sent none
    std::string lastModified;  ///< the server's Last-Modified, empty when it sent none
    std::vector<uint8_t> bytes;
  };

  virtual ~DownloadCache() = default;

  /// The entry NAME at VERSION, checked whole (size and hash); a damaged or partial entry is
  /// dropped and logged, and none is returned, as for a missing one.
  virtual std::optional<Entry> Open(const std::string& name, int32_t version) = 0;

  /// Keeps ENTRY as NAME at VERSION, replacing an older one whole or not at all (a run killed
  /// while storing leaves the old entry or none, never half of one). False, logged, on failure.
  virtual bool Store(const std::string& name, int32_t version, const Entry& entry) = 0;

  /// Drops every entry; empty when it could, else what went wrong.
  virtual std::string Clear() = 0;

  /// A name the cache takes: letters, digits, "_", "-" and "." (not leading), at most 100
  /// characters; anything else is refused by Open and Store.
  static bool ValidName(const std::string& name);

  /// The request headers that ask whether ENTRY changed (If-None-Match, If-Modified-Since).
  static std::vector<std::string> ConditionalHeaders(const Entry& entry);
};

/// The desktop's cache: the folder DIR (created when first stored to), one file per entry,
/// written to a temporary file first and renamed into place.
std::unique_ptr<DownloadCache> OpenFileCache(const std::string& dir);

}  // namespace engine
