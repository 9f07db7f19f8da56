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

// Names that would pass for the server's own voice; compared folded, anywhere in the name.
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
  std::string folded = Fold(name);
  for (std::string_view r : kReserved)
    if (folded.find(r) != std::string::npos) return Verdict::NotAllowed;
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
