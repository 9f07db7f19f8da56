#include "tools/devserver/Names.h"

#include <array>
#include <vector>

#include "engine/core/Utf8.h"

namespace devserver::names {
namespace {

bool AllowedChar(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x410 && c <= 0x44F) ||
         c == ' ' || c == '.' || c == '_';
}

char32_t Upper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  return c;
}

// The Latin letter a folded (upper-case) Cyrillic letter cannot be told from on screen, or C itself.
char32_t LatinLookAlike(char32_t c) {
  switch (c) {
    case 0x410: return 'A';
    case 0x412: return 'B';
    case 0x415: return 'E';
    case 0x41A: return 'K';
    case 0x41C: return 'M';
    case 0x41D: return 'H';
    case 0x41E: return 'O';
    case 0x420: return 'P';
    case 0x421: return 'C';
    case 0x422: return 'T';
    case 0x423: return 'Y';
    case 0x425: return 'X';
    default: return c;
  }
}

// Names that would pass for the server's own voice; compared folded, with look-alike letters
// taken as the Latin ones, anywhere in the name.
constexpr std::array<std::string_view, 4> kReserved = {"ADMIN", "MODERATOR", "SERVER", "VOLTRANE"};

}  // namespace

Verdict Check(std::string_view name) {
  std::vector<char32_t> cps;
  if (!engine::utf8::Decode(name, cps)) return Verdict::NotAllowed;
  if (static_cast<int>(cps.size()) < kMinLength || static_cast<int>(cps.size()) > kMaxLength)
    return Verdict::WrongLength;
  for (size_t i = 0; i < cps.size(); ++i) {
    if (!AllowedChar(cps[i])) return Verdict::NotAllowed;
    if (cps[i] == ' ' && (i == 0 || i + 1 == cps.size() || cps[i - 1] == ' ')) return Verdict::NotAllowed;
  }
  std::string shown;  // what the name looks like
  for (char32_t c : cps) engine::utf8::Append(shown, LatinLookAlike(Upper(c)));
  for (std::string_view r : kReserved)
    if (shown.find(r) != std::string::npos) return Verdict::NotAllowed;
  return Verdict::Accepted;
}

std::string Fold(std::string_view name) {
  std::vector<char32_t> cps;
  if (!engine::utf8::Decode(name, cps)) return std::string(name);
  std::string out;
  for (char32_t c : cps) engine::utf8::Append(out, Upper(c));
  return out;
}

}  // namespace devserver::names
