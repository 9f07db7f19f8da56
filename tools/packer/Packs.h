// The packs the packer builds: what each start-up pack and map pack holds, and the writing of a
// pack (manifest, assets, zip, scrambling).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/ObjectTemplate.h"

namespace packer {

/// Everything one pack holds, before it is written.
struct PackContents {
  std::string name;
  std::vector<engine::TexturePtr> textures;
  std::vector<engine::MaterialPtr> materials;
  std::vector<engine::ObjectTemplate> templates;
  std::vector<engine::SpritePtr> sprites;
  std::vector<engine::AudioClipPtr> audio;  // as OGG files already encoded
  std::vector<std::vector<uint8_t>> audioFiles;
  bool hasScene = false;
  engine::ObjectTemplate scene;
};

/// One skin of the catalogue: the weapon it belongs to and the names its textures are made of.
struct SkinEntry {
  int id;
  std::string weapon;   // weapon table name ("babochka")
  std::string prefix;   // lower-case first word of the catalogue's weapon name ("babochka", "kriss", "mauser")
  std::string skin;     // catalogue skin name ("BLUE")
};
const std::vector<SkinEntry>& Skins();
/// The texture pack ("attack", "knife", ...) of a weapon's skins.
std::string SkinPackOf(const std::string& weapon);

/// Builds the contents of pack NAME; MAPSOURCE is the map's source text for map packs.
PackContents BuildPack(const std::string& name, const std::string& mapSource);

/// The pack as a zip archive (deterministic bytes); throws on failure.
std::vector<uint8_t> WritePack(const PackContents& p);

/// Every pack name the packer knows: the 37 start-up packs, then the map packs.
std::vector<std::string> AllPacks();
bool IsMapPack(const std::string& name);

/// A weapon's icon ("i_" + name) and a skin's icon, rendered from the model's profile.
engine::TexturePtr WeaponIcon(const std::string& weapon, const std::string& iconName, const engine::Texture* gunTex,
                              const engine::Texture* buttTex);

}  // namespace packer
