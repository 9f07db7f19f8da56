// Builds small content packs in memory for tests: a manifest and its entries in a zip archive,
// optionally scrambled like a start-up pack.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/Decode.h"
#include "engine/assets/Gltf.h"
#include "engine/io/Archive.h"

namespace testing_support {

// Collects a manifest and the matching file contents side by side, then writes both into one
// archive. Each method that adds a file derives its path from the name, records that path in the
// manifest and queues the bytes under the same path, so the two agree. The adding methods return
// the maker itself and can be chained; Zip comes last and changes nothing, so it can be called
// again after more additions.
struct PackMaker {
  // The ordered type writes keys in the order they were added, so "format" and "name" stay in
  // front.
  nlohmann::ordered_json manifest{{"format", 1}, {"name", "testpack"}};
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;

  explicit PackMaker(const std::string& name) { manifest["name"] = name; }

  static std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

  PackMaker& Texture(const std::string& name, glm::u8vec4 color, int w = 4, int h = 4) {
    auto t = engine::Texture::Solid(name, w, h, color);
    return RawTexture(name, engine::EncodePng(*t));
  }
  // The bytes are queued unchecked, so a test can also pack data that is no valid PNG.
  PackMaker& RawTexture(const std::string& name, std::vector<uint8_t> png) {
    std::string file = "textures/" + name + ".png";
    // The first push_back on a missing key turns its null value into an array; a pack without
    // textures therefore has no "textures" key at all.
    manifest["textures"].push_back({{"name", name}, {"file", file}});
    files.emplace_back(file, std::move(png));
    return *this;
  }
  PackMaker& Material(const std::string& name, const std::string& json) {
    std::string file = "materials/" + name + ".json";
    manifest["materials"].push_back({{"name", name}, {"file", file}});
    files.emplace_back(file, Bytes(json));
    return *this;
  }
  PackMaker& Template(const engine::ObjectTemplate& t) { return RawTemplate(t.name, engine::WriteGlb(t)); }
  PackMaker& RawTemplate(const std::string& name, std::vector<uint8_t> glb) {
    std::string file = "templates/" + name + ".glb";
    manifest["templates"].push_back({{"name", name}, {"file", file}});
    files.emplace_back(file, std::move(glb));
    return *this;
  }
  PackMaker& Scene(const engine::ObjectTemplate& t) {
    std::string file = "scene/" + t.name + ".glb";
    // Assigned rather than appended: a second call replaces the manifest's scene, while the first
    // scene's file stays queued.
    manifest["scene"] = {{"name", t.name}, {"file", file}};
    files.emplace_back(file, engine::WriteGlb(t));
    return *this;
  }
  PackMaker& Font(const std::string& name, std::vector<uint8_t> bytes) {
    std::string file = "fonts/" + name + ".ttf";
    manifest["fonts"].push_back({{"name", name}, {"file", file}});
    files.emplace_back(file, std::move(bytes));
    return *this;
  }
  PackMaker& Audio(const std::string& name, std::vector<uint8_t> bytes) {
    std::string file = "audio/" + name + ".ogg";
    manifest["audio"].push_back({{"name", name}, {"file", file}});
    files.emplace_back(file, std::move(bytes));
    return *this;
  }
  PackMaker& Sprite(const std::string& name, const std::string& tex, glm::vec4 rect) {
    // Adds no file: the sprite refers to its texture by name, and nothing here checks that the
    // texture was added.
    manifest["sprites"].push_back({{"name", name}, {"texture", tex}, {"rect", {rect.x, rect.y, rect.z, rect.w}}});
    return *this;
  }

  /// The zip; with MANIFEST given it replaces the generated one.
  std::vector<uint8_t> Zip(const std::string* manifestText = nullptr) const {
    engine::ArchiveWriter w;
    // A given text goes in as it stands, even if it isn't JSON or doesn't match the files, which
    // are still added.
    std::string m = manifestText ? *manifestText : manifest.dump();
    w.Add("manifest.json", Bytes(m));
    for (const auto& [f, b] : files) w.Add(f, b);
    std::string err;
    return w.Finish(&err);
  }
};

/// A one-node template named NAME with a unit cube (one sub-mesh) using MATERIAL.
inline engine::ObjectTemplate CubeTemplate(const std::string& name, const std::string& material) {
  engine::ObjectTemplate t;
  t.name = name;
  engine::TemplateNode n;
  n.name = name;
  auto m = std::make_shared<engine::Mesh>();
  m->name = name;
  // Four corners of a unit square in the plane z = 0.
  m->positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // One index list with two triangles, 0-2-1 and 0-3-2, that share the diagonal from corner 0 to
  // corner 2.
  m->submeshes = {{0, 2, 1, 0, 3, 2}};
  // Normals and bounds are worked out from the geometry, so positions and indices must be set
  // before.
  m->RecalculateNormals();
  m->RecalculateBounds();
  auto mat = std::make_shared<engine::Material>();
  // Only the name is set here; the other properties keep their defaults.
  mat->name = material;
  n.mesh = m;
  n.materials = {mat};
  t.nodes.push_back(n);
  return t;
}

}  // namespace testing_support
