#include "tools/devserver/Names.h"

#include <array>
#include <vector>

namespace devserver::names {
namespace {

// Decodes strict UTF-8 (no overlongs, no surrogates); false on any invalid sequence.
bool Decode(std::string_view s, std::vector<char32_t>& out) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + static_cast<size_t>(n) >= s.size()) return false;  // bad lead byte or cut short
    char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= n; ++k) {
      auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((d >> 6) != 2) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static constexpr std::array<char32_t, 4> kMin = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[static_cast<size_t>(n)] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    i += static_cast<size_t>(n) + 1;
  }
  return true;
}

void Encode(char32_t cp, std::string& out) {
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

bool AllowedChar(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x410 && c <= 0x44F) ||
         c == ' ' || c == '.' || c == '_';
}

char32_t Upper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  return c;
}

// Names that would pass for the server's own voice; compared folded, anywhere in the name.
constexpr std::array<std::string_view, 4> kReserved = {"ADMIN", "MODERATOR", "SERVER", "VOLTRANE"};

}  // namespace

Verdict Check(std::string_view name) {
  std::vector<char32_t> cps;
  if (!Decode(name, cps)) return Verdict::NotAllowed;
  if (static_cast<int>(cps.size()) < kMinLength || static_cast<int>(cps.size()) > kMaxLength)
    return Verdict::WrongLength;
  for (size_t i = 0; i < cps.size(); ++i) {
    if (!AllowedChar(cps[i])) return Verdict::NotAllowed;
    if (cps[i] == ' ' && (i == 0 || i + 1 == cps.size() || cps[i - 1] == ' ')) return Verdict::NotAllowed;
  }
  std::string folded = Fold(name);
  for (std::string_view r : kReserved)
    if (folded.find(r) != std::string::npos) return Verdict::NotAllowed;
  return Verdict::Accepted;
}

std::string Fold(std::string_view name) {
  std::vector<char32_t> cps;
  if (!Decode(name, cps)) return std::string(name);
  std::string out;
  for (char32_t c : cps) Encode(Upper(c), out);
  return out;
}

}  // namespace devserver::names
