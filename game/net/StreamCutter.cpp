#include "game/net/StreamCutter.h"

#include <algorithm>
#include <cstring>

namespace {
// The most an unfinished message can hold: one byte short of the largest length.
constexpr int32_t kMaxHeld = 65534;
}  // namespace

// The buffer is left unset: only bytes a read or the compaction wrote are ever looked at, and
// pages no read reaches stay unused memory (zeroing it made all of it resident: 100 KB a link, the
// most of a devserver's memory per client).
StreamCutter::StreamCutter(int32_t rate)
    : readBuffer_(std::make_unique_for_overwrite<uint8_t[]>(kBufferSize)),
      rate_(std::clamp(rate, 1, kBufferSize - kMaxHeld)) {}

void StreamCutter::Compact(int32_t consumed) {
  if (consumed <= 0) return;
  SplitRead -= consumed;
  if (SplitRead > 0) std::memmove(readBuffer_.get(), readBuffer_.get() + consumed, static_cast<size_t>(SplitRead));
}
