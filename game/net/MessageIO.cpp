/*
 * Converts IPv4 text to and from a 32-bit value whose lowest byte holds the first part, and packs
 * an angle into one byte.
 */
#include "game/net/MessageIO.h"

#include <charconv>
#include <cmath>

std::string IpText(uint32_t v) {
  return fmt::format("{}.{}.{}.{}", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF);
}

uint32_t IpWire(std::string_view text) {
  uint32_t out = 0;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int part = 0; part < 4; ++part) {
    unsigned v = 0;
    auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || v > 255) return 0;
    out |= static_cast<uint32_t>(v) << (8 * part);
    p = r.ptr;
    if (part < 3) {
      if (p == end || *p != '.') return 0;
      ++p;
    }
  }
  return p == end ? out : 0;
}

void MsgWriter::Angle(const char*, float v) {
  long steps = std::lround(v / (360.0f * 0.00390625f));
  // The second modulo brings negative steps into 0..255: -90 degrees is -64 steps and becomes 192,
  // while 360 wraps to 0.
  NET::WRITE_BYTE(static_cast<int>(((steps % 256) + 256) % 256));
}
