#include "engine/assets/Builtin.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>

#include "engine/assets/Decode.h"
#include "engine/assets/Pack.h"
#include "engine/core/Log.h"
#include "engine/core/Parallel.h"
#include "engine/io/Resources.h"

namespace engine {
namespace {

struct Cache {
  std::map<std::string, std::shared_ptr<Pack>> packs;
  std::map<std::string, TexturePtr> textures;
  // Pictures live as long as their holders: a large one drawn for a while (a scope) is not kept.
  std::map<std::string, std::weak_ptr<engine::Texture>> images;
  std::map<std::string, AudioClipPtr> clips;
  std::set<std::string> reported;
};

Cache& Get() {
  static Cache c;
  return c;
}

// The application's own pictures are read when they are about to be drawn: their header is
// check enough, and decoding one just to check it would decode it twice (a file damaged past its
// header draws as white, with a line from the renderer).
constexpr ImageCheck kOwnFileCheck = ImageCheck::Header;

void Report(const std::string& what, const std::string& path, const std::string& why) {
  if (Get().reported.insert(what + path).second) Log("Builtin - error load {} {} ({})", what, path, why);
}

// The bytes at PATH, or at PATH with its first letter's case turned.
std::optional<std::vector<uint8_t>> Read(const std::string& path) {
  if (auto b = Resources::ReadBytes(path)) return b;
  if (path.empty() || !std::isalpha(static_cast<unsigned char>(path[0]))) return std::nullopt;
  std::string other = path;
  unsigned char c = static_cast<unsigned char>(other[0]);
  other[0] = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
  return Resources::ReadBytes(other);
}

std::string LastPart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Paths are looked up in the case the game wrote them; the cache keys them the same way.
std::shared_ptr<Pack> PackAt(const std::string& what, const std::string& path) {
  auto& packs = Get().packs;
  if (auto it = packs.find(path); it != packs.end()) return it->second;
  std::shared_ptr<Pack> pack;
  if (auto bytes = Read(path)) {
    std::string err;
    pack = Pack::Open(std::move(*bytes), &err);
    if (!pack) Report(what, path, err);
  }
  packs[path] = pack;
  return pack;
}

template <typename T>
std::shared_ptr<T> Named(const std::vector<std::shared_ptr<T>>& list, const std::string& name) {
  for (const auto& x : list)
    if (x && x->name == name) return x;
  return nullptr;
}

}  // namespace

ObjectTemplatePtr BuiltinAssets::Template(const std::string& path) {
  auto pack = PackAt("template", path);
  return pack ? Named(pack->templates, LastPart(path)) : nullptr;
}

MaterialPtr BuiltinAssets::Material(const std::string& path) {
  auto pack = PackAt("material", path);
  return pack ? Named(pack->materials, LastPart(path)) : nullptr;
}

ObjectTemplatePtr BuiltinAssets::Scene(const std::string& name) {
  auto pack = PackAt("scene", "Scenes/" + name);
  return pack ? pack->scene : nullptr;
}

TexturePtr BuiltinAssets::Texture(const std::string& path) {
  auto& textures = Get().textures;
  if (auto it = textures.find(path); it != textures.end()) return it->second;
  TexturePtr t;
  static const uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
  if (auto bytes = Read(path); bytes && bytes->size() >= 4 && std::equal(kPng, kPng + 4, bytes->begin())) {
    std::string err;
    t = OpenImage(LastPart(path), std::move(*bytes), &err, kOwnFileCheck);
    if (!t) Report("texture", path, err);
  } else if (bytes) {
    if (auto pack = PackAt("texture", path)) t = Named(pack->textures, LastPart(path));
  }
  textures[path] = t;
  return t;
}

TexturePtr BuiltinAssets::Image(const std::string& path) {
  auto& images = Get().images;
  if (auto it = images.find(path); it != images.end())
    if (TexturePtr t = it->second.lock()) return t;
  auto bytes = Resources::ReadBytes(path);
  if (!bytes) return nullptr;
  std::string err;
  TexturePtr t = OpenImage(LastPart(path), std::move(*bytes), &err, kOwnFileCheck);
  if (!t) {
    Report("picture", path, err);
    return nullptr;
  }
  t->mipmaps = false;
  t->wrap = engine::Texture::Wrap::Clamp;
  images[path] = t;
  return t;
}

AudioClipPtr BuiltinAssets::Audio(const std::string& path) {
  auto& clips = Get().clips;
  if (auto it = clips.find(path); it != clips.end()) return it->second;
  AudioClipPtr c;
  if (auto bytes = Read(path)) {
    std::string err;
    c = OpenOgg(path, std::move(*bytes), &err);
    if (!c) Report("sound", path, err);
  }
  clips[path] = c;
  return c;
}

void BuiltinAssets::OpenAudio(const std::vector<std::string>& paths) {
  auto& clips = Get().clips;
  struct Job {
    std::string path;
    std::optional<std::vector<uint8_t>> bytes;
    bool found = false;
    AudioClipPtr clip;
    std::string error;
  };
  std::vector<Job> jobs;
  std::set<std::string> asked;
  size_t bytes = 0;
  for (const std::string& p : paths) {
    if (clips.count(p) || !asked.insert(p).second) continue;
    Job& j = jobs.emplace_back();
    j.path = p;
    j.bytes = Read(p);
    j.found = j.bytes.has_value();
    if (j.found) bytes += j.bytes->size();
  }
  // Opening checks the whole stream, some half a millisecond per clip of a few tens of kB: a
  // thread is worth it for every 128 kB or so.
  ForEachInParallel(jobs.size(), bytes / (128 * 1024), [&](size_t k) {
    Job& j = jobs[k];
    if (j.found) j.clip = OpenOgg(j.path, std::move(*j.bytes), &j.error);
  });
  for (Job& j : jobs) {
    if (j.found && !j.clip) Report("sound", j.path, j.error);
    clips[j.path] = std::move(j.clip);
  }
}

void BuiltinAssets::Clear() { Get() = Cache{}; }

}  // namespace engine
