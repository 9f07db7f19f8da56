/*
 * Moves whole PNG files between disk and the asset codecs. Writing encodes in memory first, so a
 * texture that encodes to nothing fails before an existing file is truncated.
 */
#include "engine/render/Png.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "engine/assets/Decode.h"

namespace engine {

TexturePtr ReadPngFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  return DecodeImage(path, bytes, &error);
}

bool WritePngFile(const std::string& path, const Texture& t) {
  std::vector<uint8_t> png = EncodePng(t);
  if (png.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // A failed open leaves the stream in a failed state, so it is reported here too.
  return static_cast<bool>(out);
}

}  // namespace engine
