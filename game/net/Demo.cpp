/*
 * Writes a match into a demo file while it is played, and cuts such a file back into records. A
 * path given to Arm waits until OnReceived meets an authentication answer, which opens the file
 * and writes the header; from then on each message passes through Write. A non-null out_ means a
 * recording is running, and Write and Fail count on their callers having checked it. For reading,
 * Load fills File::bytes and Parse lays the records over them.
 */
#include "game/net/Demo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "game/net/GameProtocol.h"

namespace demo {

namespace {

// Must stay equal to Client::PP: with a different value no authentication answer would start a
// recording, and Parse would call the records damaged.
constexpr uint8_t kProtocolByte = 245;  // the game link's protocol byte (Client::PP)
constexpr size_t kMaxFileBytes = size_t{256} << 20;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutText(std::vector<uint8_t>& out, const std::string& s) {
  // The length takes one byte, so a text of 300 bytes is stored as its first 255.
  const size_t n = std::min<size_t>(s.size(), 255);
  out.push_back(static_cast<uint8_t>(n));
  out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

// Reads from a span without ever going past its end.
struct Cursor {
  std::span<const uint8_t> data;
  size_t at = 0;
  size_t Left() const { return data.size() - at; }
  bool U8(uint8_t& v) {
    if (Left() < 1) return false;
    v = data[at++];
    return true;
  }
  bool U16(uint16_t& v) {
    if (Left() < 2) return false;
    v = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
    at += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    if (Left() < 4) return false;
    // Widened before the shift, since a byte of 128 or more shifted by 24 does not fit a signed
    // int.
    v = static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
        (static_cast<uint32_t>(data[at + 2]) << 16) | (static_cast<uint32_t>(data[at + 3]) << 24);
    at += 4;
    return true;
  }
  bool Text(std::string& s) {
    uint8_t n = 0;
    if (!U8(n) || Left() < n) return false;
    s.assign(reinterpret_cast<const char*>(data.data() + at), n);
    at += n;
    return true;
  }
};

}  // namespace

std::vector<uint8_t> EncodeHeader(const Header& h) {
  std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
  Put16(out, h.format);
  PutText(out, h.clientVersion);
  PutText(out, h.map);
  out.push_back(static_cast<uint8_t>(h.mode));
  out.push_back(static_cast<uint8_t>(h.localID));
  return out;
}

std::vector<uint8_t> EncodeRecord(uint32_t ms, Source source, std::span<const uint8_t> message) {
  std::vector<uint8_t> out;
  // Five bytes go in front: four of time and one of source. The record stores no length of its
  // own; Parse takes it from the message.
  out.reserve(5 + message.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(ms >> (8 * i)));
  out.push_back(static_cast<uint8_t>(source));
  out.insert(out.end(), message.begin(), message.end());
  return out;
}

// The records are views into file.bytes, so the bytes must not be resized afterwards, and a copied
// File would still have records pointing into the original.
std::string Parse(File& file) {
  file.records.clear();
  file.cut.clear();
  Cursor c{file.bytes};
  if (file.bytes.size() < sizeof kMagic || std::memcmp(file.bytes.data(), kMagic, sizeof kMagic) != 0)
    return "not a demo file";
  c.at = sizeof kMagic;
  Header& h = file.header;
  uint8_t mode = 0, local = 0;
  if (!c.U16(h.format)) return "the header is cut short";
  if (h.format == 0) return "the header is damaged (format version 0)";
  // Tested before the remaining fields are read, as a later format may lay them out differently.
  if (h.format > kFormatVersion)
    return "made by a later client (format version " + std::to_string(h.format) + ", this client reads up to " +
           std::to_string(kFormatVersion) + ")";
  if (!c.Text(h.clientVersion) || !c.Text(h.map) || !c.U8(mode) || !c.U8(local)) return "the header is cut short";
  h.mode = mode;
  h.localID = local;
  uint32_t last = 0;
  while (c.Left() > 0) {
    const size_t start = c.at;
    uint32_t ms = 0;
    uint8_t source = 0;
    if (!c.U32(ms) || !c.U8(source) || c.Left() < 4) {
      file.cut = "the file ends inside a record at byte " + std::to_string(start);
      break;
    }
    // The length sits at offsets 2 and 3 and counts from the protocol byte; bytes 16 and 1 give 16
    // + 256 = 272. The test above made sure these four bytes exist.
    const size_t len = file.bytes[c.at + 2] | (file.bytes[c.at + 3] << 8);
    // Equal times are accepted: after 1200, another 1200 passes and 1199 does not. Reading stops
    // at a damaged record because its length, and so the next start, cannot be relied on.
    if (source > 1 || ms < last || len < 4 || file.bytes[c.at] != kProtocolByte) {
      file.cut = "a damaged record at byte " + std::to_string(start);
      break;
    }
    if (c.Left() < len) {
      file.cut = "the file ends inside a record at byte " + std::to_string(start);
      break;
    }
    file.records.push_back({ms, static_cast<Source>(source), std::span<const uint8_t>(file.bytes).subspan(c.at, len)});
    c.at += len;
    last = ms;
  }
  return {};
}

std::string Load(const std::string& path, File& file) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return "cannot open it";
  const std::streamoff size = in.tellg();
  if (size < 0) return "cannot read it";
  if (static_cast<uint64_t>(size) > kMaxFileBytes) return "larger than 256 MB";
  file.bytes.resize(static_cast<size_t>(size));
  in.seekg(0);
  // An empty file skips the read and is then refused by Parse for its missing magic.
  if (size > 0 && !in.read(reinterpret_cast<char*>(file.bytes.data()), size)) return "cannot read it";
  return Parse(file);
}

// ---------------------------------------------------------------- recording

void Recorder::Arm(std::string path) { armed_ = std::move(path); }

void Recorder::OnReceived(std::span<const uint8_t> msg) {
  if (!out_ && !armed_.empty() && msg.size() >= 2 && msg[0] == kProtocolByte &&
      msg[1] == static_cast<uint8_t>(gamemsg::In::auth)) {
    // The authentication answer starts the match, and names what the header needs.
    const gamemsg::RecvAuth auth = DecodeMessage<gamemsg::RecvAuth>(msg);
    path_ = armed_;
    // Arming lasts for one recording, and is used up even when the file cannot be opened;
    // otherwise the next match would overwrite the file.
    armed_.clear();
    out_ = std::fopen(path_.c_str(), "wb");
    if (!out_) {
      engine::Log("Demo - cannot record into {}: {}", path_, std::strerror(errno));
      return;
    }
    start_ = flushed_ = engine::Time::Now();
    records_ = 0;
    const std::vector<uint8_t> h =
        EncodeHeader({kFormatVersion, std::string(engine::paths::Version()), auth.mapname, auth.gamemode, auth.localID});
    if (std::fwrite(h.data(), 1, h.size(), out_) != h.size()) return Fail("write");
    engine::Log("Demo - recording {} on {} into {}", auth.mapname, auth.localID, path_);
  }
  if (out_) Write(Source::Server, msg);
}

void Recorder::OnOwnPosition(std::span<const uint8_t> msg) {
  if (out_) Write(Source::OwnPosition, msg);
}

void Recorder::Write(Source source, std::span<const uint8_t> msg) {
  const double ms = (engine::Time::Now() - start_) * 1000.0;
  // The clamp matters because converting a negative double to an unsigned type is undefined.
  // Fractions are dropped: 1.2345 seconds becomes 1234.
  const std::vector<uint8_t> r = EncodeRecord(static_cast<uint32_t>(std::max(0.0, ms)), source, msg);
  if (std::fwrite(r.data(), 1, r.size(), out_) != r.size()) return Fail("write");
  ++records_;
}

void Recorder::Tick() {
  if (!out_) return;
  const double now = engine::Time::Now();
  if (now - flushed_ < 1.0) return;
  flushed_ = now;
  if (std::fflush(out_) != 0) Fail("write");
}

void Recorder::Fail(const char* what) {
  // Logged before fclose, which may change errno. Clearing out_ afterwards turns the later calls
  // of OnOwnPosition, Tick and Stop into no-ops.
  engine::Log("Demo - cannot {} {}: {}; recording stopped", what, path_, std::strerror(errno));
  std::fclose(out_);
  out_ = nullptr;
}

void Recorder::Stop(const char* why) {
  if (!out_) return;
  const bool ok = std::fflush(out_) == 0;
  // Fail closes the file itself, so the fclose below must not be reached as well.
  if (!ok) return Fail("write");
  std::fclose(out_);
  out_ = nullptr;
  engine::Log("Demo - recording into {} ended ({}): {} records", path_, why, records_);
}

}  // namespace demo
