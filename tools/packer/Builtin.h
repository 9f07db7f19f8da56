// The built-in resources the packer makes: small packs stored below the application's data
// folder under the path the game looks them up by ("prefabs/p_soldier"), read through
// engine::BuiltinAssets. Unlike the start-up packs they are not scrambled.
#pragma once
#include <string>
#include <vector>

#include "tools/packer/Packs.h"

namespace packer {

/// Every built-in resource path, in a fixed order.
std::vector<std::string> BuiltinPaths();

/// The contents of the built-in resource at PATH (the pack is named by the path).
PackContents BuildBuiltin(const std::string& path);

}  // namespace packer
