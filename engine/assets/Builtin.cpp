#include "engine/assets/Builtin.h"

#include <map>
#include <memory>

#include "engine/assets/Pack.h"
#include "engine/core/Log.h"
#include "engine/io/Resources.h"

namespace engine {
namespace {

// Opened packs by resource path; a path that failed stays null so it is not read again.
std::map<std::string, std::shared_ptr<Pack>>& Opened() {
  static std::map<std::string, std::shared_ptr<Pack>> m;
  return m;
}

const Pack* Open(const std::string& path) {
  auto& m = Opened();
  if (auto it = m.find(path); it != m.end()) return it->second.get();
  std::shared_ptr<Pack> pack;
  if (auto bytes = Resources::ReadBytes(path)) {
    std::string err;
    pack = Pack::Open(std::move(*bytes), &err);
    if (!pack) Log("Resources - error load {}: {}", path, err);
  }
  m[path] = pack;
  return pack.get();
}

std::string LastSegment(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

template <typename T>
std::shared_ptr<T> Named(const std::vector<std::shared_ptr<T>>& list, const std::string& name) {
  for (const auto& x : list)
    if (x->name == name) return x;
  return nullptr;
}

}  // namespace

ObjectTemplatePtr BuiltinAssets::Template(const std::string& path) {
  const Pack* p = Open(path);
  return p ? Named(p->templates, LastSegment(path)) : nullptr;
}

MaterialPtr BuiltinAssets::Material(const std::string& path) {
  const Pack* p = Open(path);
  return p ? Named(p->materials, LastSegment(path)) : nullptr;
}

TexturePtr BuiltinAssets::Texture(const std::string& path) {
  const Pack* p = Open(path);
  return p ? Named(p->textures, LastSegment(path)) : nullptr;
}

void BuiltinAssets::Clear() { Opened().clear(); }

}  // namespace engine
