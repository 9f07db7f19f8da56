// The straightforward reassembly that moves the unread rest to the buffer start after every
// message: the reference the linear StreamCutter is compared with (tests and benchmarks).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/net/NET.h"

namespace reference {

class QuadraticCutter {
 public:
  static constexpr int32_t kBufferSize = 102400;
  explicit QuadraticCutter(int32_t rate = 30000) : buf_(kBufferSize), rate_(rate) {}

  uint8_t* ReadTarget() { return buf_.data() + split_; }
  int32_t ReadSize() const { return rate_; }

  /// False on a length below 4 (the reference has no answer to it but stopping).
  template <typename Emit>
  bool Feed(int32_t n, Emit&& emit) {
    split_ += n;
    while (split_ > 3) {
      int32_t len = NET::DecodeShort({buf_.data(), 4}, 2);
      if (len < 4) return false;
      if (split_ < len) break;
      emit(buf_.data(), len);
      std::memmove(buf_.data(), buf_.data() + len, static_cast<size_t>(split_ - len));
      split_ -= len;
    }
    return true;
  }

 private:
  std::vector<uint8_t> buf_;
  int32_t rate_;
  int32_t split_ = 0;
};

}  // namespace reference
