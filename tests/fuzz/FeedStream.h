// Shared by the dispatcher fuzz targets: the input as the byte stream of a connection, cut into
// socket reads by the link's reader, each whole message handed to a dispatcher.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/net/StreamCutter.h"

namespace fuzz {

/// The first input byte chooses the read size (1..256 bytes), so that messages also arrive split
/// across reads; the rest is the stream. DISPATCH(msg, len) runs for every message cut.
template <class Dispatch>
void FeedStream(const uint8_t* data, size_t size, Dispatch&& dispatch) {
  if (size == 0) return;
  size_t chunk = static_cast<size_t>(data[0]) + 1;
  ++data;
  --size;
  static StreamCutter cutter;
  cutter.Reset();
  for (size_t off = 0; off < size;) {
    size_t n = chunk;
    if (n > size - off) n = size - off;
    if (n > static_cast<size_t>(cutter.ReadSize())) n = static_cast<size_t>(cutter.ReadSize());
    std::memcpy(cutter.ReadTarget(), data + off, n);
    off += n;
    if (cutter.Feed(static_cast<int32_t>(n), dispatch) != StreamCutter::Result::Ok) return;
  }
}

}  // namespace fuzz
