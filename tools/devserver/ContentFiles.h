// What the content host may serve: a request path mapped to one file of the content folder,
// or nothing. Names are checked character by character; nothing outside the folder is reachable.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace devserver::content {

/// The file for a GET of PATH ("/vtweb/android/data/NAME" or "/data/NAME"), when NAME is one
/// plain file name (letters, digits, "_", "-", "." but no leading "." and no "..") of a regular
/// file directly inside DIR; none otherwise.
std::optional<std::filesystem::path> Resolve(const std::filesystem::path& dir, std::string_view path);

/// True for a file name the host would serve (the character rule alone).
bool SafeName(std::string_view name);

}  // namespace devserver::content
