#include "game/content/Scramble.h"

#include <cstring>

namespace PackScramble {

void SwapPairs(uint8_t* data, size_t len) {
  if (len < static_cast<size_t>(HEADER_SKIP)) return;
  uint8_t* p = data + HEADER_SKIP;
  size_t n = len - HEADER_SKIP;
  // Eight bytes at a time: swapping the bytes of every 16-bit lane of a 64-bit word is two masks
  // and two shifts, which the compiler turns into vector code. memcpy keeps unaligned access legal.
  constexpr uint64_t kLow = 0x00FF00FF00FF00FFull;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    w = ((w & kLow) << 8) | ((w >> 8) & kLow);
    std::memcpy(p + i, &w, 8);
  }
  for (; i + 1 < n; i += 2) {
    uint8_t t = p[i];
    p[i] = p[i + 1];
    p[i + 1] = t;
  }
}

}  // namespace PackScramble
