/*
 * Builds the solid-colour textures the screens draw with and answers lookups by index or name.
 * Init fills texlist through GenerateTexture and points the shared handles at some of the entries,
 * so it has to run before a handle or an index is used. A name lookup tries texlist first and
 * turns to the content loader only on a miss.
 */
#include "game/gui/TEX.h"

#include <cmath>

#include "game/content/CLoader.h"

namespace {

struct Generated {
  const char* name;
  glm::vec4 color;
  engine::TexturePtr* handle;
};

}  // namespace

// Clearing texlist first lets a repeated call rebuild the set without duplicates. Table order
// fixes the indices: black is 0, scorelabel 17.
void TEX::Init() {
  texlist.clear();
  const Generated table[] = {
      {"black", {0, 0, 0, 1}, &tBlack},
      {"white", {1, 1, 1, 1}, &tWhite},
      {"gray0", {0.1f, 0.1f, 0.1f, 1}, nullptr},
      {"gray1", {0.175f, 0.175f, 0.175f, 1}, nullptr},
      {"gray3", {0.25f, 0.25f, 0.25f, 1}, nullptr},
      {"gray4", {0.35f, 0.35f, 0.35f, 1}, &tGray4},
      {"red", {1, 0.2f, 0, 1}, &tRed},
      {"red2", {0.7f, 0.25f, 0.15f, 1}, &tRed2},
      {"blue", {0, 0.4f, 1, 1}, nullptr},
      {"yellow", {1, 0.78f, 0, 1}, &tYellow},
      {"gray", {0.3f, 0.3f, 0.3f, 1}, nullptr},
      {"green", {0.16f, 0.66f, 0.43f, 1}, &tGreen},
      {"lightblue", {0, 0.58f, 1, 1}, &tBlue},
      {"orange", {0.94f, 0.41f, 0, 1}, &tOrange},
      {"lightgray", {0.8f, 0.8f, 0.8f, 1}, nullptr},
      {"alpha", {0, 0, 0, 0}, nullptr},
      {"scoreback", {32 / 255.0f, 31 / 255.0f, 36 / 255.0f, 1}, &tGray32},
      {"scorelabel", {46 / 255.0f, 45 / 255.0f, 0.2f, 1}, &tGray46},
  };
  for (const Generated& g : table) {
    engine::TexturePtr t = GenerateTexture(g.color, g.name);
    // Rows without a handle, such as gray0, can be reached only through texlist.
    if (g.handle) *g.handle = t;
  }
}

engine::TexturePtr TEX::GenerateTexture(glm::vec4 c, const std::string& name) {
  // Rounding matters: 0.175 gives 44.6 and becomes 45, where a plain cast would cut it to 44.
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(glm::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  engine::TexturePtr t = engine::Texture::Solid(name, 8, 8, {byte(c.r), byte(c.g), byte(c.b), byte(c.a)});
  texlist.push_back(t);
  return t;
}

engine::TexturePtr TEX::GetTextureByIndex(int index) {
  if (index < 0 || index >= static_cast<int>(texlist.size())) return nullptr;
  return texlist[static_cast<size_t>(index)];
}

engine::TexturePtr TEX::GetTextureByName(const std::string& _name) {
  // The full name is compared here, so "GUI/red" misses the generated "red" and is loaded from the
  // packs as "red".
  for (const engine::TexturePtr& t : texlist)
    if (t->name == _name) return t;
  curTex = nullptr;
  size_t slash = _name.rfind('/');
  std::string name = slash == std::string::npos ? _name : _name.substr(slash + 1);
  curTex = CLoader::LoadTexture(name);
  return curTex;
}

void TEX::ResetStatics() {
  texlist.clear();
  curTex = tBlack = tWhite = tGray4 = tGray32 = tGray46 = tOrange = tYellow = tBlue = tRed = tRed2 = tGreen = nullptr;
}
