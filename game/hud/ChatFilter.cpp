#include "game/hud/ChatFilter.h"

#include <array>
#include <vector>

#include "engine/core/Utf8.h"

namespace chatfilter {
namespace {

// Ordinary words that contain a masked stem; they are taken out before the stems are searched.
constexpr std::array<std::u32string_view, 2> kProtected = {U"оскорбля", U"употребля"};

// The masked stems in the order they are applied, and what each becomes (of the same length):
// most are starred whole; two keep enough letters to stay readable as a swear.
struct Stem {
  std::u32string_view find, replace;
};
constexpr std::array<Stem, 8> kStems = {{
    {U"хуй", U"***"},
    {U"пизд", U"****"},
    {U"бля", U"***"},
    {U"пидор", U"*****"},
    {U"fuck", U"****"},
    {U"shit", U"****"},
    {U"сука", U"с*ка"},
    {U"bitch", U"b**ch"},
}};

// Stands in for the letters of a protected word while the stems are searched; never typed.
constexpr char32_t kHeld = 0xE000;

void ReplaceAll(std::u32string& f, std::u32string_view find, std::u32string_view replace) {
  for (size_t at = f.find(find); at != std::u32string::npos; at = f.find(find, at + find.size()))
    f.replace(at, find.size(), replace);
}

}  // namespace

char32_t Lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0x0410 && c <= 0x042F) return c + 32;   // А..Я
  if (c >= 0x0400 && c <= 0x040F) return c + 80;   // Ѐ..Џ (Ё among them)
  return c;
}

std::string Mask(std::string_view msg) {
  std::u32string org;
  for (size_t i = 0; i < msg.size();) {
    char32_t c = engine::utf8::Next(msg, i);
    org.push_back(c == engine::utf8::kInvalid ? U'\uFFFD' : c);
  }
  std::u32string f;
  f.reserve(org.size());
  for (char32_t c : org) f.push_back(Lower(c));
  // Protected words are held out of the search, then put back, so F keeps the message's length.
  std::vector<std::pair<size_t, std::u32string_view>> held;
  for (std::u32string_view w : kProtected)
    for (size_t at = f.find(w); at != std::u32string::npos; at = f.find(w, at + w.size())) {
      held.emplace_back(at, w);
      f.replace(at, w.size(), std::u32string(w.size(), kHeld));
    }
  for (const Stem& s : kStems) ReplaceAll(f, s.find, s.replace);
  for (const auto& [at, w] : held) f.replace(at, w.size(), w);
  std::string out;
  out.reserve(msg.size());
  for (size_t i = 0; i < org.size(); ++i) engine::utf8::Append(out, f[i] == U'*' ? U'*' : org[i]);
  return out;
}

}  // namespace chatfilter
