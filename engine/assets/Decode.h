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

/// How much of a PNG OpenImage checks: all of it (decoded once and thrown away), or its header
/// (kind and size) only, for the application's own files.
enum class ImageCheck { Decode, Header };

/// Checks a PNG as DecodeImage does (or only its header) but keeps only the file in the texture
/// (`png`): the pixels are decoded when they are first needed.
TexturePtr OpenImage(const std::string& name, std::vector<uint8_t> bytes, std::string* error,
                     ImageCheck check = ImageCheck::Decode);

/// The RGBA8 pixels of PNG into OUT; false (OUT untouched) unless it decodes to WIDTH x HEIGHT.
bool DecodePixels(const std::vector<uint8_t>& png, int width, int height, std::vector<uint8_t>* out);

/// Decodes an OGG Vorbis stream into 16-bit PCM; null with ERROR set when it is damaged, has
/// more than two channels or lasts longer than kMaxClipSeconds.
AudioClipPtr DecodeOgg(const std::string& name, const std::vector<uint8_t>& bytes, std::string* error);

/// Checks an OGG Vorbis stream as DecodeOgg does but keeps only the file in the clip (`ogg`):
/// the samples are decoded when they are first needed.
AudioClipPtr OpenOgg(const std::string& name, std::vector<uint8_t> bytes, std::string* error);

/// The COUNT samples of OGG into OUT; false (OUT untouched) unless it decodes to CHANNELS and COUNT.
bool DecodeSamples(const std::vector<uint8_t>& ogg, int channels, size_t count, std::vector<int16_t>* out);

/// Takes a TrueType/OpenType file after checking that its table directory is sane.
FontPtr DecodeFont(const std::string& name, std::vector<uint8_t> bytes, std::string* error);

/// Encodes an RGBA8 texture as PNG (deterministic: the same pixels give the same bytes).
std::vector<uint8_t> EncodePng(const Texture& t);

}  // namespace engine
