#include "game/economy/Icons.h"

#include <cctype>

engine::TexturePtr Icons::Find(const std::vector<IconName>& names) {
  if (!lookup) return nullptr;
  for (const IconName& n : names)
    if (engine::TexturePtr t = lookup(n)) return t;
  return nullptr;
}

engine::TexturePtr Icons::MakeWhite(const engine::TexturePtr& icon) {
  if (!icon) return nullptr;
  auto white = std::make_shared<engine::Texture>();
  white->name = icon->name;
  white->width = icon->width;
  white->height = icon->height;
  white->filter = icon->filter;
  white->wrap = icon->wrap;
  white->mipmaps = icon->mipmaps;
  const size_t texels = static_cast<size_t>(icon->width) * static_cast<size_t>(icon->height);
  white->pixels.assign(texels * 4, 255);
  // A short pixel buffer (a broken icon) keeps the rest opaque white rather than reading past it.
  bool decoded = icon->pixels.empty() && icon->LoadPixels();
  for (size_t i = 0; i < texels && i * 4 + 3 < icon->pixels.size(); ++i) white->pixels[i * 4 + 3] = icon->pixels[i * 4 + 3];
  // Decoded only to be read here: the file gives them back if the icon itself is drawn.
  if (decoded) icon->DropPixels();
  return white;
}

std::string Icons::FirstWord(std::string_view s) { return std::string(s.substr(0, s.find(' '))); }

std::string Icons::Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void Icons::ResetStatics() { lookup = nullptr; }
