// Demo files: a match as the game server sent it, recorded at the game link and read back for
// playback through the same dispatch.
//
// The format (version 1), every number little-endian:
//
//   header   8 bytes  "VTDEMO\r\n" (the magic)
//            u16      format version (1)
//            u8 + n   client version text (its length, then its bytes)
//            u8 + n   map name
//            u8       game mode
//            u8       local player's id
//   records, back to back until the end of the file:
//            u32      milliseconds since the recording started (never decreasing)
//            u8       source: 0 a message of the game server, 1 the local player's own position
//                     report (the client's send_pos message)
//            n bytes  the message as on the wire: protocol byte, id, u16 length n (n >= 4,
//                     counting these four bytes), fields
//
// The recording starts with the server's answer to the authentication (its first record), which
// also gives the header its map, mode and local id; it ends when the link closes or on
// stoprecord. A reader refuses a file whose header is damaged or of a later format version; a
// file that ends inside a record, or whose record is damaged, is read up to its last whole record.
#pragma once
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace demo {

inline constexpr char kMagic[8] = {'V', 'T', 'D', 'E', 'M', 'O', '\r', '\n'};
inline constexpr uint16_t kFormatVersion = 1;

enum class Source : uint8_t { Server = 0, OwnPosition = 1 };

struct Header {
  uint16_t format = kFormatVersion;
  std::string clientVersion, map;
  int mode = 0, localID = 0;
};

struct Record {
  uint32_t ms = 0;
  Source source = Source::Server;
  std::span<const uint8_t> message;  // into the file's bytes
};

/// A demo file read whole. `records` point into `bytes`.
struct File {
  Header header;
  std::vector<uint8_t> bytes;
  std::vector<Record> records;
  /// Why the records stop before the end of the file (empty when the file is whole).
  std::string cut;
};

/// Reads FILE.bytes: the header, then every whole record. An empty answer on success (with
/// FILE.cut saying why the records stop early, if they do); else why the file is refused.
std::string Parse(File& file);
/// Reads the file at PATH (at most 256 MB) and parses it; an empty answer on success.
std::string Load(const std::string& path, File& file);

/// The header's bytes.
std::vector<uint8_t> EncodeHeader(const Header& h);
/// A record's bytes.
std::vector<uint8_t> EncodeRecord(uint32_t ms, Source source, std::span<const uint8_t> message);

/// The recording of the game link (main thread). Arm() names the file; the recording begins with
/// the next authentication answer the link dispatches, and ends with the link or Stop().
class Recorder {
 public:
  /// The file the next match is recorded into (an empty path disarms).
  static void Arm(std::string path);
  static bool Armed() { return !armed_.empty(); }
  static bool Recording() { return out_ != nullptr; }
  /// A message of the game server, just before its dispatch.
  static void OnReceived(std::span<const uint8_t> msg);
  /// The local player's position report, as it goes out.
  static void OnOwnPosition(std::span<const uint8_t> msg);
  /// Once a frame: what was written at least a second ago reaches the file.
  static void Tick();
  /// Ends the recording (the file is closed whole); WHY goes into the log line. An armed file
  /// stays armed.
  static void Stop(const char* why);

 private:
  static void Write(Source source, std::span<const uint8_t> msg);
  static void Fail(const char* what);

  static inline std::string armed_, path_;
  static inline std::FILE* out_ = nullptr;
  static inline double start_ = 0.0, flushed_ = 0.0;
  static inline size_t records_ = 0;
};

}  // namespace demo
