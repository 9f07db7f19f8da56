// Cuts the byte stream of a link into whole messages by the length field of their frames.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "game/net/NET.h"

/// The reassembly buffer of one connection's reader. Each socket read goes to ReadTarget() for at
/// most ReadSize() bytes; Feed() then hands every complete message to the caller in stream order
/// and keeps the unfinished rest for the next read.
///
/// The rest is moved to the buffer start once per read, not once per message, so cutting costs
/// time linear in the bytes received even when one read holds thousands of small messages.
class StreamCutter {
 public:
  /// Room for one message of the largest expressible length (65535) plus one read of Rate bytes:
  /// after Feed() at most 65534 bytes are held, so a read never needs more room than this.
  static constexpr int32_t kBufferSize = 102400;
  static constexpr int32_t kDefaultRate = 30000;

  enum class Result {
    Ok,         ///< every complete message was handed out
    BadLength,  ///< a frame's length field is below 4: the stream cannot be resynchronised
  };

  explicit StreamCutter(int32_t rate = kDefaultRate);

  /// Where the next read stores its bytes, and how many it may ask for (Rate).
  uint8_t* ReadTarget() { return readBuffer_.get() + SplitRead; }
  int32_t ReadSize() const { return rate_; }

  /// Records N bytes just read into ReadTarget() and calls EMIT(const uint8_t* msg, int32_t len)
  /// for each complete message, in order. On BadLength the messages before the bad frame have
  /// been handed out and the buffer is left as it is; the caller must stop reading.
  template <typename Emit>
  Result Feed(int32_t n, Emit&& emit) {
    return Feed(n, emit, [](const uint8_t*, int32_t) {});
  }

  /// As Feed(N, EMIT), and then RUN(const uint8_t* start, int32_t bytes) once with the messages
  /// just handed out, which lie back to back from START, before their bytes are dropped: a caller
  /// can copy a whole read's messages in one go.
  template <typename Emit, typename Run>
  Result Feed(int32_t n, Emit&& emit, Run&& run) {
    if (n < 0) n = 0;
    if (n > kBufferSize - SplitRead) n = kBufferSize - SplitRead;  // never past the buffer
    BytesRead = n;
    SplitRead += n;
    const uint8_t* buf = readBuffer_.get();
    int32_t pos = 0;
    Result result = Result::Ok;
    while (SplitRead - pos > 3) {
      int32_t len = LengthAt(buf + pos);
      if (len < NET::kHeaderSize) {
        badLength_ = len;
        result = Result::BadLength;
        break;
      }
      if (SplitRead - pos < len) break;
      emit(buf + pos, len);
      pos += len;
    }
    if (pos > 0) run(buf, pos);
    Compact(pos);
    return result;
  }

  /// As Feed(N, EMIT), for SIZE bytes that arrived by another way than a read into ReadTarget()
  /// (the payload of a WebSocket message): they are copied in one read's worth at a time.
  template <typename Emit>
  Result FeedCopy(const uint8_t* data, size_t size, Emit&& emit) {
    while (size > 0) {
      const size_t n = std::min(size, static_cast<size_t>(rate_));
      std::memcpy(ReadTarget(), data, n);
      if (Result r = Feed(static_cast<int32_t>(n), emit); r != Result::Ok) return r;
      data += n;
      size -= n;
    }
    return Result::Ok;
  }

  /// Empties the buffer (a new connection).
  void Reset() {
    SplitRead = 0;
    BytesRead = 0;
    badLength_ = 0;
  }

  /// The length field of the frame that made Feed() return BadLength.
  int32_t BadLengthValue() const { return badLength_; }
  const uint8_t* Data() const { return readBuffer_.get(); }

  /// Bytes held that do not yet form a whole message.
  int32_t SplitRead = 0;
  /// Byte count of the last read.
  int32_t BytesRead = 0;

 private:
  // The frame's length field (bytes 2-3, little-endian), read in place: this runs once per
  // message of every read, so it stays inline.
  static int32_t LengthAt(const uint8_t* frame) { return frame[2] | (frame[3] << 8); }
  void Compact(int32_t consumed);

  std::unique_ptr<uint8_t[]> readBuffer_;
  int32_t rate_;
  int32_t badLength_ = 0;
};
