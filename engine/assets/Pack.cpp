#include "engine/assets/Pack.h"

#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <unordered_map>

#include "engine/assets/Decode.h"
#include "engine/assets/Gltf.h"
#include "engine/core/Parallel.h"

namespace engine {

using nlohmann::json;

namespace {

constexpr size_t kMaxNameLength = 128;

// Compressed image bytes worth a thread of their own: below that, starting the thread costs more
// than it saves.
constexpr size_t kBytesPerDecoder = 64 * 1024;

constexpr int kMaxJsonDepth = 16;

// Packs often carry the same picture (each weapon pack its own copy of the hands): every pack
// that lists an identical file under the same name and settings gets the one texture object, so
// its pixels and its copy on the GPU exist once. Only what some pack still holds is found.
class SharedTextures {
 public:
  struct Key {
    std::string name;
    Texture::Filter filter;
    Texture::Wrap wrap;
    bool mipmaps;
    size_t hash;
  };

  // Never destroyed: a pack released while the program exits still finds it.
  static SharedTextures& Get() {
    static SharedTextures& s = *new SharedTextures;
    return s;
  }

  static size_t Hash(const std::vector<uint8_t>& bytes) {
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  TexturePtr Find(const Key& k, const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(mutex_);
    return FindLocked(k, bytes);
  }

  /// T, or the texture another pack kept for the same key and file meanwhile.
  TexturePtr Keep(const Key& k, TexturePtr t) {
    std::lock_guard lock(mutex_);
    if (TexturePtr other = FindLocked(k, *t->png)) return other;
    if (entries_.size() >= pruneAt_) PruneLocked();
    // The entry keeps its own (weak) handle on the file: the texture's `png` may be reset by a
    // writer on another thread, and a written texture is no longer the file's picture anyway.
    entries_.emplace(k.hash, Entry{k, t, t->png});
    return t;
  }

  /// Forgets the textures nobody holds any more. An expired entry still keeps its texture's
  /// memory (the handles share one allocation with it), so a released pack calls this.
  void Prune() {
    std::lock_guard lock(mutex_);
    PruneLocked();
  }

 private:
  void PruneLocked() {
    std::erase_if(entries_, [](const auto& kv) { return kv.second.texture.expired(); });
    pruneAt_ = 2 * entries_.size() + 64;
  }

  struct Entry {
    Key key;
    std::weak_ptr<Texture> texture;
    std::weak_ptr<const std::vector<uint8_t>> png;
  };

  TexturePtr FindLocked(const Key& k, const std::vector<uint8_t>& bytes) {
    auto [b, e] = entries_.equal_range(k.hash);
    for (auto it = b; it != e; ++it) {
      const Key& o = it->second.key;
      if (o.name != k.name || o.filter != k.filter || o.wrap != k.wrap || o.mipmaps != k.mipmaps) continue;
      TexturePtr t = it->second.texture.lock();
      auto png = it->second.png.lock();
      if (t && png && t->png == png && *png == bytes) return t;
    }
    return nullptr;
  }

  std::mutex mutex_;
  std::unordered_multimap<size_t, Entry> entries_;
  size_t pruneAt_ = 64;
};

struct Opener {
  const Archive& archive;
  Pack& pack;
  std::string error;

  bool Fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }

  bool ReadEntry(const std::string& file, std::vector<uint8_t>* out) {
    std::string err;
    auto b = archive.Read(file, &err);
    if (!b) return Fail(err);
    *out = std::move(*b);
    return true;
  }

  static bool GoodName(const std::string& n) {
    if (n.empty() || n.size() > kMaxNameLength) return false;
    for (unsigned char c : n)
      if (c < 0x20) return false;
    return true;
  }

  template <typename T>
  static std::shared_ptr<T> Find(const std::vector<std::shared_ptr<T>>& list, const std::string& name) {
    for (const auto& p : list)
      if (p->name == name) return p;
    return nullptr;
  }

  // Every listed asset needs a sane name and a file that the archive holds.
  bool Entry(const json& e, std::string* name, std::string* file) {
    if (!e.is_object()) return Fail("manifest entry is not an object");
    *name = e.value("name", std::string());
    if (!GoodName(*name)) return Fail("manifest entry with a bad name");
    if (file) {
      *file = e.value("file", std::string());
      if (!archive.Has(*file)) return Fail("asset " + *name + " names a missing file " + *file);
    }
    return true;
  }

  static glm::vec4 Color(const json& j, glm::vec4 def) {
    if (!j.is_array() || j.size() != 4) return def;
    return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), j.at(3).get<float>()};
  }

  TexturePtr TextureRef(const std::string& name, const std::string& owner) {
    if (name.empty()) return nullptr;
    TexturePtr t = Find(pack.textures, name);
    if (!t) Fail(owner + " names a missing texture " + name);
    return t;
  }

  // The pack's images are checked (decoded once, then kept as their files) side by side on a few
  // threads (the pack's assets arrive together anyway); the first failure in manifest order is
  // the one reported, as if they had been decoded one after the other.
  bool Textures(const json& list) {
    struct Job {
      std::string name;
      std::vector<uint8_t> bytes;
      SharedTextures::Key key;
      TexturePtr texture;
      std::string error;
    };
    SharedTextures& shared = SharedTextures::Get();
    std::vector<Job> jobs;
    size_t bytes = 0;
    bool listed = true;  // every entry named a sane file that could be read
    std::string listError;
    for (const json& e : list) {
      Job j;
      std::string file;
      if (!Entry(e, &j.name, &file) || !ReadEntry(file, &j.bytes)) {
        listed = false;
        listError = error;
        error.clear();
        break;
      }
      j.key = {j.name,
               e.value("filter", std::string("linear")) == "nearest" ? Texture::Filter::Nearest : Texture::Filter::Linear,
               e.value("wrap", std::string("repeat")) == "clamp" ? Texture::Wrap::Clamp : Texture::Wrap::Repeat,
               e.value("mipmaps", true), SharedTextures::Hash(j.bytes)};
      // A file another pack already opened was checked then: it is not decoded again.
      j.texture = shared.Find(j.key, j.bytes);
      if (!j.texture) bytes += j.bytes.size();
      jobs.push_back(std::move(j));
    }
    ForEachInParallel(jobs.size(), bytes / kBytesPerDecoder, [&](size_t k) {
      Job& j = jobs[k];
      if (!j.texture) {
        j.texture = OpenImage(j.name, std::move(j.bytes), &j.error);
        if (j.texture) {
          j.texture->filter = j.key.filter;
          j.texture->wrap = j.key.wrap;
          j.texture->mipmaps = j.key.mipmaps;
          j.texture = shared.Keep(j.key, std::move(j.texture));
        }
      }
    });
    for (Job& j : jobs) {
      if (!j.texture) return Fail("texture " + j.name + ": " + j.error);
      pack.textures.push_back(std::move(j.texture));
    }
    return listed || Fail(listError);
  }

  bool Sprites(const json& list) {
    for (const json& e : list) {
      std::string name;
      if (!Entry(e, &name, nullptr)) return false;
      auto s = std::make_shared<Sprite>();
      s->name = name;
      s->texture = TextureRef(e.value("texture", std::string()), "sprite " + name);
      if (!s->texture) return Fail("sprite " + name + " without a texture");
      const json r = e.value("rect", json::array());
      if (!r.is_array() || r.size() != 4) return Fail("sprite " + name + " without a rectangle");
      s->rect = {r.at(0).get<float>(), r.at(1).get<float>(), r.at(2).get<float>(), r.at(3).get<float>()};
      if (s->rect.x < 0 || s->rect.y < 0 || s->rect.z <= 0 || s->rect.w <= 0 || s->rect.x + s->rect.z > s->texture->width ||
          s->rect.y + s->rect.w > s->texture->height)
        return Fail("sprite " + name + " reaches outside its texture");
      pack.sprites.push_back(s);
    }
    return true;
  }

  bool Materials(const json& list) {
    for (const json& e : list) {
      std::string name, file;
      if (!Entry(e, &name, &file)) return false;
      std::vector<uint8_t> bytes;
      if (!ReadEntry(file, &bytes)) return false;
      if (!JsonDepthWithin(reinterpret_cast<const char*>(bytes.data()), bytes.size(), kMaxJsonDepth))
        return Fail("material " + name + " nested too deeply");
      json j = json::parse(bytes.begin(), bytes.end(), nullptr, false);
      if (j.is_discarded() || !j.is_object()) return Fail("material " + name + " is not JSON");
      auto m = std::make_shared<Material>();
      m->name = name;
      m->shader = j.value("shader", std::string("Standard"));
      m->mainTexture = TextureRef(j.value("mainTexture", std::string()), "material " + name);
      if (!error.empty()) return false;
      m->color = Color(j.value("color", json()), glm::vec4(1.0f));
      const json colors = j.value("colors", json::object());
      const json floats = j.value("floats", json::object());
      const json textures = j.value("textures", json::object());
      for (auto& [k, v] : colors.items()) m->colors[k] = Color(v, glm::vec4(1.0f));
      for (auto& [k, v] : floats.items()) m->floats[k] = v.get<float>();
      for (auto& [k, v] : textures.items()) {
        m->textures[k] = TextureRef(v.get<std::string>(), "material " + name);
        if (!error.empty()) return false;
      }
      std::string blend = j.value("blend", std::string("opaque"));
      m->blend = blend == "transparent" ? Material::Blend::Transparent
                 : blend == "additive"  ? Material::Blend::Additive
                                        : Material::Blend::Opaque;
      m->renderQueue = j.value("renderQueue", m->blend == Material::Blend::Opaque ? 2000 : 3000);
      pack.materials.push_back(m);
    }
    return true;
  }

  // Each file of LIST turned by DECODE(name, bytes, &error) into an asset kept in OUT; KIND names
  // it in the fault of one that cannot be.
  template <class Ptr>
  bool Files(const json& list, const char* kind, Ptr (*decode)(const std::string&, std::vector<uint8_t>, std::string*),
             std::vector<Ptr>& out) {
    for (const json& e : list) {
      std::string name, file;
      if (!Entry(e, &name, &file)) return false;
      std::vector<uint8_t> bytes;
      if (!ReadEntry(file, &bytes)) return false;
      std::string err;
      Ptr asset = decode(name, std::move(bytes), &err);
      if (!asset) return Fail(std::string(kind) + " " + name + ": " + err);
      out.push_back(asset);
    }
    return true;
  }
  bool Audio(const json& list) { return Files(list, "audio clip", OpenOgg, pack.audio); }
  bool Fonts(const json& list) { return Files(list, "font", DecodeFont, pack.fonts); }

  ObjectTemplatePtr Model(const json& e) {
    std::string name, file;
    if (!Entry(e, &name, &file)) return nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadEntry(file, &bytes)) return nullptr;
    GlbResolver r;
    r.material = [this](const std::string& n) { return Find(pack.materials, n); };
    r.audio = [this](const std::string& n) { return Find(pack.audio, n); };
    r.texture = [this](const std::string& n) { return Find(pack.textures, n); };
    std::string err;
    ObjectTemplatePtr t = ReadGlb(name, bytes, r, &err);
    if (!t) Fail("object template " + name + ": " + err);
    return t;
  }

  bool Run() {
    std::vector<uint8_t> bytes;
    if (!archive.Has(Pack::kManifest)) return Fail("no manifest");
    if (!ReadEntry(Pack::kManifest, &bytes)) return false;
    if (!JsonDepthWithin(reinterpret_cast<const char*>(bytes.data()), bytes.size(), kMaxJsonDepth))
      return Fail("manifest nested too deeply");
    json m = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (m.is_discarded() || !m.is_object()) return Fail("manifest is not JSON");
    if (m.value("format", 0) != Pack::kFormat) return Fail("unknown pack format");
    pack.name = m.value("name", std::string());
    if (!GoodName(pack.name)) return Fail("manifest without a pack name");
    auto list = [&](const char* key) {
      json l = m.value(key, json::array());
      return l.is_array() ? l : json::array();
    };
    if (!Textures(list("textures")) || !Sprites(list("sprites")) || !Materials(list("materials")) ||
        !Audio(list("audio")) || !Fonts(list("fonts")))
      return false;
    for (const json& e : list("templates")) {
      ObjectTemplatePtr t = Model(e);
      if (!t) return false;
      pack.templates.push_back(t);
    }
    if (m.contains("scene")) {
      pack.scene = Model(m.at("scene"));
      if (!pack.scene) return false;
    }
    return true;
  }
};

}  // namespace

Pack::~Pack() {
  // Drop this pack's handles first, so that what only it held has expired.
  textures.clear();
  sprites.clear();
  materials.clear();
  templates.clear();
  scene.reset();
  SharedTextures::Get().Prune();
}

std::unique_ptr<Pack> Pack::Open(std::vector<uint8_t> bytes, std::string* error, const ArchiveLimits& limits) {
  std::string err;
  auto archive = Archive::Open(std::move(bytes), limits, &err);
  if (!archive) {
    if (error) *error = err;
    return nullptr;
  }
  auto pack = std::make_unique<Pack>();
  Opener o{*archive, *pack, {}};
  bool ok = false;
  try {
    ok = o.Run();
  } catch (const std::exception& e) {
    // nlohmann throws on values of the wrong type deep inside an entry.
    o.Fail(std::string("malformed manifest value: ") + e.what());
  }
  if (!ok) {
    if (error) *error = o.error;
    return nullptr;
  }
  return pack;
}

PackOpen::PackOpen(std::vector<uint8_t> bytes, ArchiveLimits limits) {
  worker_ = std::thread([this, b = std::move(bytes), limits]() mutable {
    pack_ = Pack::Open(std::move(b), &error_, limits);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.store(true, std::memory_order_release);
    }
    finished_.notify_all();
  });
}

bool PackOpen::WaitFor(double seconds) {
  if (done() || seconds <= 0) return done();
  std::unique_lock<std::mutex> lock(mutex_);
  return finished_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return done(); });
}

PackOpen::~PackOpen() {
  if (worker_.joinable()) worker_.join();
}

std::unique_ptr<Pack> PackOpen::Take() {
  if (worker_.joinable()) worker_.join();
  return std::move(pack_);
}

}  // namespace engine
