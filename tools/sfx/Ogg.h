// OGG Vorbis encoding of our synthesised clips with libvorbisenc.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sfx {

/// Encodes SAMPLES (-1..1; interleaved when CHANNELS is 2) at RATE as an OGG Vorbis stream of
/// variable bit rate QUALITY (-0.1..1). The stream's serial number is SERIAL, so the same samples
/// always give the same bytes; empty on failure.
std::vector<uint8_t> EncodeOgg(const std::vector<float>& samples, int rate, float quality, uint32_t serial,
                               int channels = 1);

/// A stable serial number for the clip at PATH (FNV-1a of the path).
uint32_t SerialFor(const std::string& path);

}  // namespace sfx
