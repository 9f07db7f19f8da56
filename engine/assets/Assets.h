// CPU-side assets shared by the content loader, the renderer, the audio and the GUI: textures,
// sprites, meshes, materials, audio clips, fonts and animation clips. The renderer and the audio
// device upload them on first use and keep their own handles.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// An RGBA8 image, row 0 at the top. Bump `version` after changing `pixels` so the renderer
/// uploads it again. A texture read from a file keeps the file (`png`) instead of its pixels: they
/// are decoded when first asked for (LoadPixels, GetPixel) and dropped again once the renderer
/// holds its own copy, so pictures nobody draws cost only their compressed bytes.
struct Texture {
  enum class Filter { Nearest, Linear };
  enum class Wrap { Repeat, Clamp };
  std::string name;
  int width = 0;
  int height = 0;
  /// width * height * 4 bytes, or empty while the `png` is not decoded (a cache of it, hence
  /// mutable). Whoever writes them directly resets `png`: they are then the only copy.
  mutable std::vector<uint8_t> pixels;
  /// The PNG file the pixels come from (checked when it was read), or null for images made in memory.
  std::shared_ptr<const std::vector<uint8_t>> png;
  Filter filter = Filter::Linear;
  Wrap wrap = Wrap::Repeat;
  bool mipmaps = true;
  uint32_t version = 0;

  /// A WxH texture filled with one colour.
  static std::shared_ptr<Texture> Solid(const std::string& name, int w, int h, glm::u8vec4 rgba);
  /// Whether `pixels` hold the whole image, decoding the `png` when they do not; false when
  /// there is neither (or the file no longer decodes to this size).
  bool LoadPixels() const;
  /// Frees the pixels when the `png` can give them back (a no-op for images made in memory).
  void DropPixels();
  /// Whether the image can be read: its pixels are there or can be decoded.
  bool HasPixels() const { return png != nullptr || (width > 0 && pixels.size() == PixelBytes()); }
  size_t PixelBytes() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }
  /// The texel at (X, Y), transparent black outside the image or when there are no pixels.
  glm::u8vec4 GetPixel(int x, int y) const;
  /// Writes a texel (decoding the file first; the pixels are then the only copy).
  void SetPixel(int x, int y, glm::u8vec4 rgba);
};
using TexturePtr = std::shared_ptr<Texture>;

/// A rectangle of a texture (pixels, origin at the top left).
struct Sprite {
  std::string name;
  TexturePtr texture;
  glm::vec4 rect{0.0f};  // x, y, w, h
};
using SpritePtr = std::shared_ptr<Sprite>;

/// Axis-aligned bounds.
struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 center() const { return (min + max) * 0.5f; }
  glm::vec3 size() const { return max - min; }
  void Encapsulate(const glm::vec3& p);
  void Encapsulate(const Bounds& b);
  bool empty = true;
};

/// Triangle mesh with one index list per sub-mesh (one material each). Front faces wind
/// clockwise seen from the front (left-handed space), so cross(b - a, c - a) is the outward
/// normal. Skinned meshes carry four joint indices and weights per vertex.
struct Mesh {
  std::string name;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uv;
  std::vector<glm::vec4> colors;
  std::vector<glm::u16vec4> joints;
  std::vector<glm::vec4> weights;
  std::vector<std::vector<uint32_t>> submeshes;
  Bounds bounds;
  uint32_t version = 0;

  void RecalculateBounds();
  void RecalculateNormals();
  bool skinned() const { return !joints.empty() && joints.size() == positions.size(); }
};
using MeshPtr = std::shared_ptr<Mesh>;

/// A material: a named shader ("Standard", "Unlit/Texture", "Particles/Additive", ...), the main
/// texture and colour, and further named properties such as the tint "_TintColor".
struct Material {
  enum class Blend { Opaque, Transparent, Additive };
  std::string name;
  std::string shader = "Standard";
  TexturePtr mainTexture;
  glm::vec4 color{1.0f};
  std::map<std::string, glm::vec4> colors;
  std::map<std::string, float> floats;
  std::map<std::string, TexturePtr> textures;
  Blend blend = Blend::Opaque;
  int renderQueue = 2000;  // drawing order: opaque 2000, transparent 3000

  bool HasColor(const std::string& prop) const { return colors.count(prop) > 0; }
  glm::vec4 GetColor(const std::string& prop) const;
  void SetColor(const std::string& prop, const glm::vec4& c) { colors[prop] = c; }
  TexturePtr GetTexture(const std::string& prop) const;
};
using MaterialPtr = std::shared_ptr<Material>;

/// 16-bit PCM samples, interleaved when there are two channels. A clip read from a file keeps the
/// file (`ogg`) instead of its samples: they are decoded when first asked for (LoadSamples) and
/// dropped again once the audio device holds its own copy.
struct AudioClip {
  std::string name;
  int channels = 1;
  int sampleRate = 44100;
  /// The samples, or empty while the `ogg` is not decoded (a cache of it, hence mutable).
  mutable std::vector<int16_t> samples;
  /// The OGG Vorbis file the samples come from (checked when it was read), or null.
  std::shared_ptr<const std::vector<uint8_t>> ogg;
  /// Samples of the whole clip (all channels), known without decoding it.
  size_t sampleCount = 0;

  /// Whether `samples` hold the clip, decoding the `ogg` when they do not.
  bool LoadSamples() const;
  /// Frees the samples when the `ogg` can give them back.
  void DropSamples();
  size_t size() const { return ogg ? sampleCount : samples.size(); }
  float length() const {
    return sampleRate > 0 && channels > 0 ? static_cast<float>(size()) / (sampleRate * channels) : 0.0f;
  }
};
using AudioClipPtr = std::shared_ptr<AudioClip>;

/// A TrueType/OpenType font file; the GUI rasterises glyphs from it per pixel size.
struct Font {
  std::string name;
  std::vector<uint8_t> data;
};
using FontPtr = std::shared_ptr<Font>;

/// Keyframed animation of the nodes below an object, addressed by path from its root
/// ("" for the root itself, "Gun_bone/Mag").
struct AnimationClip {
  enum class Target { Translation, Rotation, Scale };
  enum class WrapMode { Once, Loop, ClampForever };
  struct Channel {
    std::string path;
    Target target = Target::Translation;
    std::vector<float> times;
    std::vector<glm::vec4> values;  // xyz for translation/scale, xyzw quaternion for rotation
  };
  std::string name;
  float length = 0.0f;
  WrapMode wrapMode = WrapMode::Once;
  std::vector<Channel> channels;
};
using AnimationClipPtr = std::shared_ptr<AnimationClip>;

}  // namespace engine
