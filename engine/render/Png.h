// PNG files of the renderer's own: screenshots and golden images written and read by tests and
// tools (decoded and encoded by the asset codecs).
#pragma once
#include <string>

#include "engine/assets/Assets.h"

namespace engine {

/// Reads a PNG file; null when it cannot.
TexturePtr ReadPngFile(const std::string& path);

/// Writes T as a PNG file; false when it cannot.
bool WritePngFile(const std::string& path, const Texture& t);

}  // namespace engine
