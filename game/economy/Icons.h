// Icon names of catalogue entries and the texture lookup they go through.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Assets.h"

/// Where an icon name is looked up.
enum class IconSource { Builtin, Pack };

/// One name an icon lookup tries.
struct IconName {
  IconSource source;
  std::string name;
  bool operator==(const IconName&) const = default;
};

/// Finds icon textures by name, first hit wins. The lookup itself belongs to the texture
/// owners (built-in images and content packs), which install it in `lookup`; without one no
/// icon is found and entries keep no picture.
struct Icons {
  static inline std::function<engine::TexturePtr(const IconName&)> lookup;

  /// The first of NAMES that the lookup finds, or null.
  static engine::TexturePtr Find(const std::vector<IconName>& names);
  /// A texture of ICON's size with every texel white and ICON's alpha; null for null.
  static engine::TexturePtr MakeWhite(const engine::TexturePtr& icon);

  /// The text before the first blank (all of S when there is none).
  static std::string FirstWord(std::string_view s);
  /// S in lower case (ASCII letters; names are ASCII).
  static std::string Lower(std::string_view s);

  static void ResetStatics();
};
