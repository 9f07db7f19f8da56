#include "game/content/Scramble.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PackScramble {

void SwapPairs(uint8_t* data, size_t len) {
  if (len < static_cast<size_t>(HEADER_SKIP)) return;
  uint8_t* p = data + HEADER_SKIP;
  size_t n = len - HEADER_SKIP;
  size_t i = 0;
  // A 16-bit lane shifted both ways and or-ed has its two bytes swapped: 16 bytes per step.
#if defined(__SSE2__)
  for (; i + 64 <= n; i += 64) {
    auto* q = reinterpret_cast<__m128i*>(p + i);
    __m128i a = _mm_loadu_si128(q), b = _mm_loadu_si128(q + 1), c = _mm_loadu_si128(q + 2), d = _mm_loadu_si128(q + 3);
    _mm_storeu_si128(q, _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8)));
    _mm_storeu_si128(q + 1, _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8)));
    _mm_storeu_si128(q + 2, _mm_or_si128(_mm_slli_epi16(c, 8), _mm_srli_epi16(c, 8)));
    _mm_storeu_si128(q + 3, _mm_or_si128(_mm_slli_epi16(d, 8), _mm_srli_epi16(d, 8)));
  }
#else
  // Elsewhere (phones' NEON included) the compiler's vector types give the same step.
  typedef uint16_t Lanes __attribute__((vector_size(16)));
  for (; i + 16 <= n; i += 16) {
    Lanes v;
    std::memcpy(&v, p + i, 16);
    v = static_cast<Lanes>((v << 8) | (v >> 8));
    std::memcpy(p + i, &v, 16);
  }
#endif
  for (; i + 1 < n; i += 2) {
    uint8_t t = p[i];
    p[i] = p[i + 1];
    p[i + 1] = t;
  }
}

}  // namespace PackScramble
