#include "engine/render/Png.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <climits>

#include "engine/io/Resources.h"

namespace engine {

TexturePtr DecodePng(const std::string& name, const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return nullptr;
  int w = 0, h = 0, n = 0;
  const auto* data = bytes.data();
  auto len = static_cast<int>(bytes.size());
  if (!stbi_info_from_memory(data, len, &w, &h, &n) || w <= 0 || h <= 0 || w > 8192 || h > 8192) return nullptr;
  stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &n, 4);
  if (!px) return nullptr;
  auto t = std::make_shared<Texture>();
  t->name = name;
  t->width = w;
  t->height = h;
  t->pixels.assign(px, px + static_cast<size_t>(w) * h * 4);
  stbi_image_free(px);
  return t;
}

TexturePtr ReadPngFile(const std::string& path) {
  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!px) return nullptr;
  auto t = std::make_shared<Texture>();
  t->name = path;
  t->width = w;
  t->height = h;
  t->pixels.assign(px, px + static_cast<size_t>(w) * h * 4);
  stbi_image_free(px);
  return t;
}

bool WritePngFile(const std::string& path, const Texture& t) {
  if (t.width <= 0 || t.height <= 0 || t.pixels.size() < static_cast<size_t>(t.width) * t.height * 4) return false;
  return stbi_write_png(path.c_str(), t.width, t.height, 4, t.pixels.data(), t.width * 4) != 0;
}

TexturePtr LoadBuiltinImage(const std::string& path) {
  auto bytes = Resources::ReadBytes(path);
  if (!bytes) return nullptr;
  TexturePtr t = DecodePng(path.substr(path.rfind('/') + 1), *bytes);
  if (t) {
    t->mipmaps = false;
    t->wrap = Texture::Wrap::Clamp;
  }
  return t;
}

}  // namespace engine
