/*
 * Fills and frees the decoded pixels and samples of textures and clips, edits texels, derives mesh
 * bounds and normals, and looks up material properties. Texel access goes through LoadPixels, so a
 * dropped image is decoded again on demand. Dropping works only while the compressed file is held,
 * and a texel write gives that file up.
 */
#include "engine/assets/Assets.h"

#include <algorithm>

#include "engine/assets/Decode.h"

namespace engine {

std::shared_ptr<Texture> Texture::Solid(const std::string& name, int w, int h, glm::u8vec4 rgba) {
  auto t = std::make_shared<Texture>();
  t->name = name;
  t->width = w;
  t->height = h;
  t->pixels.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < t->pixels.size(); i += 4) {
    t->pixels[i] = rgba.r;
    t->pixels[i + 1] = rgba.g;
    t->pixels[i + 2] = rgba.b;
    t->pixels[i + 3] = rgba.a;
  }
  return t;
}

bool Texture::LoadPixels() const {
  if (width > 0 && height > 0 && pixels.size() == PixelBytes()) return true;
  return png && width > 0 && height > 0 && DecodePixels(*png, width, height, &pixels);
}

void Texture::DropPixels() {
  // Swapping with an empty vector releases the memory; clear() would keep the capacity.
  if (png) std::vector<uint8_t>().swap(pixels);
}

glm::u8vec4 Texture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height || !LoadPixels()) return {0, 0, 0, 0};
  // Rows are stored one after another: at width 4, texel (1, 2) is number 9 and starts at byte 36.
  const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Texture::SetPixel(int x, int y, glm::u8vec4 c) {
  if (x < 0 || y < 0 || x >= width || y >= height || !LoadPixels()) return;
  // Were the file kept, DropPixels could discard the edit and the next decode would bring back the
  // old image.
  png.reset();
  uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

bool AudioClip::LoadSamples() const {
  if (!ogg) return !samples.empty();
  return samples.size() == sampleCount || DecodeSamples(*ogg, channels, sampleCount, &samples);
}

void AudioClip::DropSamples() {
  if (ogg) std::vector<int16_t>().swap(samples);
}

void Bounds::Encapsulate(const glm::vec3& p) {
  // The first point replaces the zero corners, which would otherwise pull the origin into the box.
  if (empty) {
    min = max = p;
    empty = false;
  } else {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
}

void Bounds::Encapsulate(const Bounds& b) {
  if (b.empty) return;
  Encapsulate(b.min);
  Encapsulate(b.max);
}

void Mesh::RecalculateBounds() {
  bounds = Bounds{};
  for (const auto& p : positions) bounds.Encapsulate(p);
}

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), glm::vec3(0.0f));
  for (const auto& sub : submeshes) {
    for (size_t i = 0; i + 2 < sub.size(); i += 3) {
      uint32_t a = sub[i], b = sub[i + 1], c = sub[i + 2];
      if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
      // Left unnormalised, its length is twice the triangle's area (legs 2 and 3 give 6), so
      // larger triangles weigh more in shared vertices.
      glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
      normals[a] += n;
      normals[b] += n;
      normals[c] += n;
    }
  }
  for (auto& n : normals) {
    float l = glm::length(n);
    // Vertices with no usable triangle have a zero sum and get straight up, avoiding a division by
    // zero.
    n = l > 0 ? n / l : glm::vec3(0, 1, 0);
  }
}

glm::vec4 Material::GetColor(const std::string& prop) const {
  if (prop == "_Color") return color;
  auto it = colors.find(prop);
  return it == colors.end() ? glm::vec4(1.0f) : it->second;
}

TexturePtr Material::GetTexture(const std::string& prop) const {
  if (prop == "_MainTex") return mainTexture;
  auto it = textures.find(prop);
  return it == textures.end() ? nullptr : it->second;
}

}  // namespace engine
