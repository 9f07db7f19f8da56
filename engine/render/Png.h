// PNG files of the renderer's own: built-in GUI images read from the data folder, screenshots
// and golden images written and read by tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"

namespace engine {

/// Decodes PNG bytes into an RGBA texture named NAME; null when they are no image or larger
/// than 8192 pixels a side.
TexturePtr DecodePng(const std::string& name, const std::vector<uint8_t>& bytes);

/// Reads a PNG file; null when it cannot.
TexturePtr ReadPngFile(const std::string& path);

/// Writes T as a PNG file; false when it cannot.
bool WritePngFile(const std::string& path, const Texture& t);

/// A built-in image by resource path ("GUI/logo"), drawn without mipmaps like every GUI image;
/// null when there is none.
TexturePtr LoadBuiltinImage(const std::string& path);

}  // namespace engine
