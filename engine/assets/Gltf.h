// Object templates as glTF 2.0 binary (.glb): the reader (tinygltf) and the writer of the packer.
// The files hold the engine's own space (left-handed, Y up, Z forward, clockwise front faces),
// so nothing is mirrored on the way in or out; node "extras" carry the components of a node.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/ObjectTemplate.h"

namespace engine {

/// Resolves the names a .glb refers to (its materials, the clips of its sound sources) to the
/// assets of the pack that holds it; null when the pack has none of that name.
struct GlbResolver {
  std::function<MaterialPtr(const std::string&)> material;
  std::function<AudioClipPtr(const std::string&)> audio;
  std::function<TexturePtr(const std::string&)> texture;
};

/// Reads a .glb into a template named NAME; null with ERROR set when the file is damaged,
/// refers to anything outside itself, or breaks the template's rules (ObjectTemplate::Validate).
ObjectTemplatePtr ReadGlb(const std::string& name, const std::vector<uint8_t>& bytes, const GlbResolver& resolver,
                          std::string* error);

/// Writes T as a .glb: the same template gives the same bytes. Materials and clips are written
/// by name (the pack holds them); every glTF animation is one clip of the node that plays it.
std::vector<uint8_t> WriteGlb(const ObjectTemplate& t);

/// True when the JSON text nests no deeper than MAXDEPTH (checked before any parser recurses).
bool JsonDepthWithin(const char* text, size_t len, int maxDepth);

}  // namespace engine
