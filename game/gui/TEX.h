// The generated solid-colour textures every screen uses, and the lookup of any texture by name
// (generated first, then the content packs by the last segment of the name).
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"

class TEX {
 public:
  /// The generated textures in creation order (the index of GetTextureByIndex).
  static inline std::vector<engine::TexturePtr> texlist;
  /// The result of the last lookup that went to the content packs.
  static inline engine::TexturePtr curTex;
  static inline engine::TexturePtr tBlack, tWhite, tGray4, tGray32, tGray46, tOrange, tYellow, tBlue, tRed, tRed2,
      tGreen;

  /// Creates the 18 generated textures in their fixed order and sets the handles.
  static void Init();
  /// One 8 x 8 texture of colour C named NAME, appended to texlist.
  static engine::TexturePtr GenerateTexture(glm::vec4 c, const std::string& name);
  /// The generated texture at INDEX, or none outside texlist.
  static engine::TexturePtr GetTextureByIndex(int index);
  /// The generated texture named exactly NAME; otherwise the content packs' texture named by
  /// the part of NAME after its last "/"; none when neither has it.
  static engine::TexturePtr GetTextureByName(const std::string& name);

  static void ResetStatics();
};
