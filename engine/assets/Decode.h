// Decoders of the asset files a content pack holds: PNG images, OGG Vorbis clips and font files.
// Every input is treated as hostile: sizes are checked before anything large is allocated.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"

namespace engine {

/// Largest image side and longest clip a pack may hold.
constexpr int kMaxImageSide = 4096;
constexpr int kMaxClipSeconds = 120;

/// Decodes a PNG into an RGBA8 texture named NAME; null with
/// ERROR set when the bytes are no image or the image is larger than kMaxImageSide.
TexturePtr DecodeImage(const std::string& name, const std::vector<uint8_t>& bytes, std::string* error);

/// Decodes an OGG Vorbis stream into 16-bit PCM; null with ERROR set when it is damaged, has
/// more than two channels or lasts longer than kMaxClipSeconds.
AudioClipPtr DecodeOgg(const std::string& name, const std::vector<uint8_t>& bytes, std::string* error);

/// Takes a TrueType/OpenType file after checking that its table directory is sane.
FontPtr DecodeFont(const std::string& name, std::vector<uint8_t> bytes, std::string* error);

/// Encodes an RGBA8 texture as PNG (deterministic: the same pixels give the same bytes).
std::vector<uint8_t> EncodePng(const Texture& t);

}  // namespace engine
