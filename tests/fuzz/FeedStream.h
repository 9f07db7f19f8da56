// Shared by the dispatcher fuzz targets: the input as the byte stream of a connection, cut into
// socket reads by the link's reader, each whole message handed to a dispatcher.
#pragma once
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "game/net/StreamCutter.h"

namespace fuzz {

/// Where each message is copied before its handler sees it: the end of one heap block as large
/// as the largest message, so that a read past the message's last byte lands in the block's
/// redzone exactly as it would past a copy of its own, without an allocation per message. The
/// bytes before the message are poisoned too (to the sanitizer's 8-byte granule).
class MessageCopy {
 public:
  static constexpr size_t kBlock = 65536;
  static constexpr size_t kGuard = 64;

  std::span<const uint8_t> Copy(const uint8_t* msg, size_t len) {
    if (len > kBlock) len = kBlock;
    size_t start = kBlock - len;
    ASAN_UNPOISON_MEMORY_REGION(block_ + guardFrom_, kBlock - guardFrom_);
    guardFrom_ = start > kGuard ? start - kGuard : 0;
    ASAN_POISON_MEMORY_REGION(block_ + guardFrom_, start - guardFrom_);
    std::memcpy(block_ + start, msg, len);
    return {block_ + start, len};
  }

 private:
  uint8_t* block_ = static_cast<uint8_t*>(std::malloc(kBlock));
  size_t guardFrom_ = 0;
};

/// The first input byte chooses the read size (1..256 bytes), so that messages also arrive split
/// across reads; the rest is the stream. DISPATCH(std::span<const uint8_t>) runs for every
/// message cut, with a copy of its bytes (MessageCopy).
template <class Dispatch>
void FeedStream(const uint8_t* data, size_t size, Dispatch&& dispatch) {
  if (size == 0) return;
  size_t chunk = static_cast<size_t>(data[0]) + 1;
  ++data;
  --size;
  static StreamCutter cutter;
  static MessageCopy copy;
  cutter.Reset();
  auto emit = [&](const uint8_t* msg, int32_t len) { dispatch(copy.Copy(msg, static_cast<size_t>(len))); };
  for (size_t off = 0; off < size;) {
    size_t n = chunk;
    if (n > size - off) n = size - off;
    if (n > static_cast<size_t>(cutter.ReadSize())) n = static_cast<size_t>(cutter.ReadSize());
    std::memcpy(cutter.ReadTarget(), data + off, n);
    off += n;
    if (cutter.Feed(static_cast<int32_t>(n), emit) != StreamCutter::Result::Ok) return;
  }
}

}  // namespace fuzz
