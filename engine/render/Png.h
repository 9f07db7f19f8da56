// PNG files of the renderer's own: built-in GUI images read from the data folder, and screenshots
// and golden images written and read by tests and tools (decoded and encoded by the asset codecs).
#pragma once
#include <string>

#include "engine/assets/Assets.h"

namespace engine {

/// Reads a PNG file; null when it cannot.
TexturePtr ReadPngFile(const std::string& path);

/// Writes T as a PNG file; false when it cannot.
bool WritePngFile(const std::string& path, const Texture& t);

/// A built-in image by resource path ("GUI/logo"), drawn without mipmaps like every GUI image;
/// null when there is none.
TexturePtr LoadBuiltinImage(const std::string& path);

}  // namespace engine
