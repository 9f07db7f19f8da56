/*
 * Converts between UTF-8 bytes and code points and makes text printable. Next does the strict
 * decoding for Decode, which stops at the first bad sequence, and for EscapeControls, which shows
 * the bad byte and carries on. Because Next moves the index by at least one byte even on failure,
 * both loops end.
 */
#include "engine/core/Utf8.h"

#include <cstdint>

namespace engine::utf8 {

// The index must be below s.size() on entry, since the first byte is read without a check.
char32_t Next(std::string_view s, size_t& i) {
  auto c = static_cast<uint8_t>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int extra = 0;
  char32_t cp = 0;
  // Smallest value that needs this length: C0 80 decodes to 0, below 0x80, and is refused as
  // overlong.
  char32_t min = 0;
  if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07, min = 0x10000;
  } else {
    ++i;
    return kInvalid;
  }
  if (i + extra >= s.size()) {  // truncated at the end
    ++i;
    return kInvalid;
  }
  for (int k = 1; k <= extra; ++k) {
    auto cc = static_cast<uint8_t>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the one after it is decoded afresh: C3 41 gives
      // kInvalid, then A.
      ++i;
      return kInvalid;
    }
    // Each step appends six bits: E2 82 AC builds 0x2, 0x82, then 0x20AC.
    cp = (cp << 6) | (cc & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kInvalid;
  }
  i += 1 + extra;
  return cp;
}

void Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool Decode(std::string_view s, std::vector<char32_t>& out) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp = Next(s, i);
    if (cp == kInvalid) return false;
    out.push_back(cp);
  }
  return true;
}

namespace {
bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }
}  // namespace

std::string EscapeControls(std::string_view text) {
  // Most lines are plain printable ASCII: hand them back untouched.
  size_t plain = 0;
  while (plain < text.size()) {
    auto c = static_cast<uint8_t>(text[plain]);
    if (c < 0x20 || c >= 0x7F) break;
    ++plain;
  }
  if (plain == text.size()) return std::string(text);

  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(text.substr(0, plain));
  out.reserve(text.size() + 8);
  size_t i = plain;
  while (i < text.size()) {
    size_t start = i;
    char32_t cp = Next(text, i);
    if (cp == kInvalid) {
      auto b = static_cast<uint8_t>(text[start]);
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else if (!IsControl(cp)) {
      out.append(text.substr(start, i - start));
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\t') {
      out += "\\t";
    } else {
      out += cp < 0x80 ? "\\x" : "\\u00";
      out += kHex[(cp >> 4) & 15];
      out += kHex[cp & 15];
    }
  }
  return out;
}

}  // namespace engine::utf8
