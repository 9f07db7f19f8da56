#include "engine/assets/Decode.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

// The implementations live in Debian's libstb; only the declarations are wanted here.
#define STB_VORBIS_HEADER_ONLY
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_vorbis.h>

namespace engine {

namespace {

struct StbFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};
using StbPixels = std::unique_ptr<stbi_uc, StbFree>;

// Whether BYTES start as a PNG of a size within the bounds, W x H; false with ERROR set.
bool PngHeader(const std::vector<uint8_t>& bytes, int* w, int* h, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return fail("empty image");
  // Only PNG is accepted: the fewer decoders hostile bytes can reach, the better.
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kPng, 8) != 0) return fail("not a PNG image");
  int comp = 0;
  if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), w, h, &comp)) return fail("not an image");
  if (*w <= 0 || *h <= 0 || *w > kMaxImageSide || *h > kMaxImageSide)
    return fail("image size " + std::to_string(*w) + "x" + std::to_string(*h) + " out of bounds");
  return true;
}

// The RGBA8 pixels of a PNG (W x H), or null with ERROR set.
StbPixels DecodePng(const std::vector<uint8_t>& bytes, int* w, int* h, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return StbPixels{};
  };
  if (!PngHeader(bytes, w, h, error)) return StbPixels{};
  const auto* p = bytes.data();
  int len = static_cast<int>(bytes.size());
  int comp = 0, w2 = 0, h2 = 0;
  StbPixels px(stbi_load_from_memory(p, len, &w2, &h2, &comp, 4));
  if (!px) {
    const char* why = stbi_failure_reason();
    return fail(std::string("damaged image: ") + (why ? why : "?"));
  }
  if (w2 != *w || h2 != *h) return fail("image size changed while decoding");
  return px;
}

}  // namespace

TexturePtr DecodeImage(const std::string& name, const std::vector<uint8_t>& bytes, std::string* error) {
  int w = 0, h = 0;
  StbPixels px = DecodePng(bytes, &w, &h, error);
  if (!px) return nullptr;
  auto t = std::make_shared<Texture>();
  t->name = name;
  t->width = w;
  t->height = h;
  t->pixels.assign(px.get(), px.get() + t->PixelBytes());
  return t;
}

TexturePtr OpenImage(const std::string& name, std::vector<uint8_t> bytes, std::string* error, ImageCheck check) {
  int w = 0, h = 0;
  // Decoded once here (unless only the header is asked for) so that a damaged file is refused
  // now, not when it is first drawn.
  if (check == ImageCheck::Decode ? !DecodePng(bytes, &w, &h, error) : !PngHeader(bytes, &w, &h, error)) return nullptr;
  auto t = std::make_shared<Texture>();
  t->name = name;
  t->width = w;
  t->height = h;
  t->png = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  return t;
}

bool DecodePixels(const std::vector<uint8_t>& png, int width, int height, std::vector<uint8_t>* out) {
  int w = 0, h = 0;
  StbPixels px = DecodePng(png, &w, &h, nullptr);
  if (!px || w != width || h != height) return false;
  out->assign(px.get(), px.get() + static_cast<size_t>(w) * h * 4);
  return true;
}

namespace {

struct Vorbis {
  void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};

// Decodes BYTES frame by frame into OUT (when given), so that a stream claiming any length stops
// at the bound; the channel count and rate in CHANNELS and RATE. False with ERROR set.
bool DecodeVorbis(const std::vector<uint8_t>& bytes, int* channels, int* rate, std::vector<int16_t>* out, size_t* count,
                  std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return fail("empty clip");
  int err = 0;
  std::unique_ptr<stb_vorbis, Vorbis> v(stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &err, nullptr));
  if (!v) return fail("not an OGG Vorbis stream (error " + std::to_string(err) + ")");
  stb_vorbis_info info = stb_vorbis_get_info(v.get());
  if (info.channels < 1 || info.channels > 2 || info.sample_rate < 8000 || info.sample_rate > 96000)
    return fail("unsupported channels or sample rate");
  *channels = info.channels;
  *rate = static_cast<int>(info.sample_rate);
  const size_t maxSamples = static_cast<size_t>(kMaxClipSeconds) * info.sample_rate * info.channels;
  size_t total = 0;
  short buf[4096];
  while (true) {
    int frames = stb_vorbis_get_frame_short_interleaved(v.get(), info.channels, buf, 4096);
    if (frames <= 0) break;
    size_t n = static_cast<size_t>(frames) * info.channels;
    if (total + n > maxSamples) return fail("clip longer than " + std::to_string(kMaxClipSeconds) + " s");
    if (out) out->insert(out->end(), buf, buf + n);
    total += n;
  }
  if (total == 0) return fail("clip without samples");
  *count = total;
  return true;
}

}  // namespace

AudioClipPtr DecodeOgg(const std::string& name, const std::vector<uint8_t>& bytes, std::string* error) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  size_t count = 0;
  if (!DecodeVorbis(bytes, &clip->channels, &clip->sampleRate, &clip->samples, &count, error)) return nullptr;
  return clip;
}

AudioClipPtr OpenOgg(const std::string& name, std::vector<uint8_t> bytes, std::string* error) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  // Decoded once here (and the samples thrown away) so that a damaged file is refused now.
  if (!DecodeVorbis(bytes, &clip->channels, &clip->sampleRate, nullptr, &clip->sampleCount, error)) return nullptr;
  clip->ogg = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  return clip;
}

bool DecodeSamples(const std::vector<uint8_t>& ogg, int channels, size_t count, std::vector<int16_t>* out) {
  int c = 0, rate = 0;
  size_t n = 0;
  std::vector<int16_t> samples;
  samples.reserve(count);
  if (!DecodeVorbis(ogg, &c, &rate, &samples, &n, nullptr) || c != channels || n != count) return false;
  *out = std::move(samples);
  return true;
}

namespace {
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
}  // namespace

FontPtr DecodeFont(const std::string& name, std::vector<uint8_t> bytes, std::string* error) {
  auto fail = [&](const std::string& why) -> FontPtr {
    if (error) *error = why;
    return nullptr;
  };
  // sfnt header: version, table count, then 16 bytes per table (tag, checksum, offset, length).
  if (bytes.size() < 12) return fail("font too short");
  uint32_t version = Be32(bytes.data());
  if (version != 0x00010000u && version != 0x4F54544Fu /* OTTO */ && version != 0x74727565u /* true */)
    return fail("not a TrueType/OpenType font");
  uint16_t tables = Be16(bytes.data() + 4);
  if (tables == 0 || tables > 64 || 12 + size_t(tables) * 16 > bytes.size()) return fail("bad font table directory");
  for (uint16_t i = 0; i < tables; ++i) {
    const uint8_t* rec = bytes.data() + 12 + size_t(i) * 16;
    uint64_t off = Be32(rec + 8), len = Be32(rec + 12);
    if (off + len > bytes.size()) return fail("font table outside the file");
  }
  auto f = std::make_shared<Font>();
  f->name = name;
  f->data = std::move(bytes);
  return f;
}

namespace {
void AppendBytes(void* ctx, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(ctx);
  auto* p = static_cast<uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}
}  // namespace

std::vector<uint8_t> EncodePng(const Texture& t) {
  std::vector<uint8_t> out;
  if (!t.LoadPixels() || t.width <= 0 || t.height <= 0 || t.pixels.size() != size_t(t.width) * t.height * 4) return out;
  stbi_write_png_to_func(AppendBytes, &out, t.width, t.height, 4, t.pixels.data(), t.width * 4);
  return out;
}

}  // namespace engine
