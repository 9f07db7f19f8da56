#include "game/net/StreamCutter.h"

#include <algorithm>
#include <cstring>

namespace {
// The most an unfinished message can hold: one byte short of the largest length.
constexpr int32_t kMaxHeld = 65534;
}  // namespace

StreamCutter::StreamCutter(int32_t rate)
    : readBuffer_(new uint8_t[kBufferSize]()), rate_(std::clamp(rate, 1, kBufferSize - kMaxHeld)) {}

void StreamCutter::Compact(int32_t consumed) {
  if (consumed <= 0) return;
  SplitRead -= consumed;
  if (SplitRead > 0) std::memmove(readBuffer_.get(), readBuffer_.get() + consumed, static_cast<size_t>(SplitRead));
}
