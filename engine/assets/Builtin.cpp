#include "engine/assets/Builtin.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "engine/assets/Decode.h"
#include "engine/assets/Pack.h"
#include "engine/core/Log.h"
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

// The clips decoded ahead by helper threads. `mutex` guards the clip cache, the report set and
// the fields below; helpers never touch the other caches.
struct Ahead {
  std::mutex mutex;
  std::condition_variable decoded;
  std::deque<std::string> queue;  // not begun
  std::set<std::string> running;  // being decoded by a helper
  std::vector<std::thread> helpers;
  size_t active = 0;  // helpers that have not left yet

  // Lets the helpers finish the clip in hand and leave; what is not begun is dropped.
  void Stop() {
    {
      std::lock_guard lock(mutex);
      queue.clear();
    }
    for (std::thread& t : helpers) t.join();
    helpers.clear();
  }
  ~Ahead() { Stop(); }
};

// The clip cache outlives the helpers that fill it: it is made first, so it is destroyed last.
Ahead& GetAhead() {
  Get();
  static Ahead a;
  return a;
}

void Report(const std::string& what, const std::string& path, const std::string& why) {
  bool first = false;
  {
    std::lock_guard lock(GetAhead().mutex);
    first = Get().reported.insert(what + path).second;
  }
  if (first) Log("Builtin - error load {} {} ({})", what, path, why);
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
    t = OpenImage(LastPart(path), std::move(*bytes), &err);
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
  TexturePtr t = OpenImage(LastPart(path), std::move(*bytes), &err);
  if (!t) {
    Report("picture", path, err);
    return nullptr;
  }
  t->mipmaps = false;
  t->wrap = engine::Texture::Wrap::Clamp;
  images[path] = t;
  return t;
}

namespace {

AudioClipPtr DecodeClip(const std::string& path) {
  AudioClipPtr c;
  if (auto bytes = Read(path)) {
    std::string err;
    c = OpenOgg(path, std::move(*bytes), &err);
    if (!c) Report("sound", path, err);
  }
  return c;
}

void DecodeQueued() {
  Ahead& a = GetAhead();
  std::unique_lock lock(a.mutex);
  while (!a.queue.empty()) {
    std::string path = std::move(a.queue.front());
    a.queue.pop_front();
    a.running.insert(path);
    lock.unlock();
    AudioClipPtr c = DecodeClip(path);
    lock.lock();
    Get().clips[path] = std::move(c);
    a.running.erase(path);
    a.decoded.notify_all();
  }
  --a.active;
}

}  // namespace

AudioClipPtr BuiltinAssets::Audio(const std::string& path) {
  Ahead& a = GetAhead();
  auto& clips = Get().clips;
  {
    std::unique_lock lock(a.mutex);
    while (true) {
      if (auto it = clips.find(path); it != clips.end()) return it->second;
      if (!a.running.count(path)) break;
      a.decoded.wait(lock);
    }
    // Not begun by a helper: this thread decodes it, and no helper will.
    if (auto it = std::find(a.queue.begin(), a.queue.end(), path); it != a.queue.end()) a.queue.erase(it);
  }
  AudioClipPtr c = DecodeClip(path);
  std::lock_guard lock(a.mutex);
  return clips.emplace(path, std::move(c)).first->second;
}

void BuiltinAssets::DecodeAudioAhead(const std::vector<std::string>& paths) {
  Ahead& a = GetAhead();
  size_t queued = 0;
  {
    std::lock_guard lock(a.mutex);
    for (const std::string& p : paths)
      if (!Get().clips.count(p) && !a.running.count(p) && std::find(a.queue.begin(), a.queue.end(), p) == a.queue.end())
        a.queue.push_back(p);
    queued = a.queue.size();
    // Helpers still at work take the new paths too.
    if (queued == 0 || a.active > 0) return;
  }
  // The helpers of an earlier call have all left (or are leaving): joined before new ones start.
  for (std::thread& t : a.helpers) t.join();
  a.helpers.clear();
  // A clip takes about a millisecond: one helper per sixteen, at most three, fewer on small machines.
  size_t cores = std::max(1u, std::thread::hardware_concurrency());
  size_t helpers = std::clamp<size_t>((queued + 15) / 16, 1, std::min<size_t>(3, std::max<size_t>(1, cores - 1)));
  {
    std::lock_guard lock(a.mutex);
    a.active = helpers;
  }
  for (size_t i = 0; i < helpers; ++i) a.helpers.emplace_back(DecodeQueued);
}

void BuiltinAssets::Clear() {
  GetAhead().Stop();
  std::lock_guard lock(GetAhead().mutex);
  Get() = Cache{};
}

}  // namespace engine
