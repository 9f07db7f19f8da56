/*
 * Maps an HTTP request path to a regular file directly inside the content folder. Resolve strips a
 * known prefix, has SafeName check the rest, and then compares canonical paths.
 */
#include "tools/devserver/ContentFiles.h"

#include <system_error>

namespace devserver::content {

bool SafeName(std::string_view name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// "/data/a.bin" yields the name "a.bin". "/data/x/a.bin" and "/data/a.bin?v=1" are refused,
// because "/" and "?" are not allowed characters. A missing file makes canonical fail and also
// gives no result.
std::optional<std::filesystem::path> Resolve(const std::filesystem::path& dir, std::string_view path) {
  constexpr std::string_view kPrefixes[] = {"/vtweb/android/data/", "/data/"};
  std::string_view name;
  bool matched = false;
  for (std::string_view p : kPrefixes)
    if (path.substr(0, p.size()) == p) {
      name = path.substr(p.size());
      matched = true;
      break;
    }
  if (!matched || !SafeName(name)) return std::nullopt;
  std::error_code ec;
  std::filesystem::path root = std::filesystem::canonical(dir, ec);
  if (ec) return std::nullopt;
  std::filesystem::path file = std::filesystem::canonical(root / std::string(name), ec);
  // A link inside the folder that leads out of it is not followed.
  if (ec || file.parent_path() != root || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

}  // namespace devserver::content
