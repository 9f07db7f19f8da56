// Zip archives read from memory (libzip): the container of content packs. Nothing is read from
// or written to disk; entry names are only keys.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// Bounds on what one archive may unpack to; an archive over them is refused. Packs come from
/// the network, so the bounds stop a small download from unpacking into gigabytes.
struct ArchiveLimits {
  size_t maxEntries = 4096;
  uint64_t maxEntrySize = 32ull << 20;   // one entry, unpacked
  uint64_t maxTotalSize = 192ull << 20;  // all entries, unpacked
};

/// A zip archive over a buffer it owns. Open() checks the directory and the declared sizes
/// against the limits; Read() unpacks one entry and never returns more than its declared size.
class Archive {
 public:
  struct Entry {
    std::string name;
    uint64_t size = 0;  // declared unpacked size
  };

  /// Opens DATA as a zip archive; null (with ERROR set) when it is not one or breaks LIMITS.
  static std::unique_ptr<Archive> Open(std::vector<uint8_t> data, const ArchiveLimits& limits,
                                       std::string* error);
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  const std::vector<Entry>& entries() const { return entries_; }
  bool Has(const std::string& name) const;
  /// Unpacks the entry NAME; nullopt (with ERROR set) when it is missing or damaged.
  std::optional<std::vector<uint8_t>> Read(const std::string& name, std::string* error) const;

 private:
  Archive() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<Entry> entries_;
};

/// Builds zip archives in memory, byte for byte the same for the same input: entries in the
/// order added, one fixed time stamp, no extra fields. Used by the packer and by tests.
class ArchiveWriter {
 public:
  ArchiveWriter();
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  /// Adds an entry; COMPRESS deflates it (images are already compressed and are stored).
  bool Add(const std::string& name, std::vector<uint8_t> bytes, bool compress = true);
  /// Finishes the archive and returns its bytes (empty on failure, with ERROR set).
  std::vector<uint8_t> Finish(std::string* error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
