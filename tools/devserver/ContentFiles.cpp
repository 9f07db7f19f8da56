/*
 * Maps request paths to files of a folder and decides whether a client's cached copy still holds.
 * Both resolvers first check the text of the path with SafeName, then let canonical() follow links
 * and compare the real location with the real root. ValidatorsOf makes the tag and times sent with
 * a file, and NotModified compares a later request's headers with them. The functions share no
 * state.
 */
#include "tools/devserver/ContentFiles.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "tools/devserver/Crypto.h"

namespace devserver::content {

bool SafeName(std::string_view name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  if (name.find("..") != std::string_view::npos) return false;
  // Slashes, "%" and "?" all fail, so an escaped path is refused, not decoded.
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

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
  // Fails for a missing file as well, so that case also returns none below.
  std::filesystem::path file = std::filesystem::canonical(root / std::string(name), ec);
  // A link inside the folder that leads out of it is not followed.
  if (ec || file.parent_path() != root || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

std::optional<std::filesystem::path> ResolveWeb(const std::filesystem::path& dir, std::string_view path) {
  // Without a "?" find gives npos and the whole path is kept.
  path = path.substr(0, path.find('?'));
  if (dir.empty() || path.empty() || path.front() != '/') return std::nullopt;
  std::filesystem::path rel;
  if (path == "/") {
    rel = "index.html";
  } else {
    std::string_view rest = path.substr(1);
    for (;;) {
      const size_t slash = rest.find('/');
      const std::string_view part = rest.substr(0, slash);
      if (!SafeName(part)) return std::nullopt;  // an empty part ("//", a trailing "/") too
      rel /= std::string(part);
      if (slash == std::string_view::npos) break;
      rest = rest.substr(slash + 1);
    }
  }
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::canonical(dir, ec);
  if (ec) return std::nullopt;
  const std::filesystem::path file = std::filesystem::canonical(root / rel, ec);
  // A link inside the folder that leads out of it is not followed.
  if (ec || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  // Compares whole path components: the root must be used up first. A root /srv/web does not match
  // /srv/web2/a, which a plain string prefix would.
  if (std::mismatch(root.begin(), root.end(), file.begin(), file.end()).first != root.end()) return std::nullopt;
  return file;
}

Validators ValidatorsOf(std::string_view bytes, std::filesystem::file_time_type modified) {
  Validators v;
  v.etag = "\"" + crypto::Sha256Hex(bytes).substr(0, 32) + "\"";
  auto system = std::chrono::file_clock::to_sys(modified);
  // HTTP dates carry whole seconds. Without the rounding a file time of 10.7 s would be later than
  // the 10 s the client sends back.
  v.modified = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(system));
  std::tm tm{};
  gmtime_r(&v.modified, &tm);
  char date[64];
  // Day and month names follow the process locale, so it must stay "C" for a valid HTTP date.
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  v.lastModified = date;
  return v;
}

bool NotModified(const Validators& v, std::string_view ifNoneMatch, std::string_view ifModifiedSince) {
  if (!ifNoneMatch.empty()) {
    // A list of tags separated by commas; a weak tag ("W/...") compares by its opaque part.
    for (size_t at = 0; at < ifNoneMatch.size();) {
      size_t comma = ifNoneMatch.find(',', at);
      std::string_view tag = ifNoneMatch.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
      while (!tag.empty() && (tag.front() == ' ' || tag.front() == '\t')) tag.remove_prefix(1);
      while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t')) tag.remove_suffix(1);
      if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
      if (tag == "*" || tag == v.etag) return true;
      if (comma == std::string_view::npos) break;
      at = comma + 1;
    }
    return false;
  }
  if (ifModifiedSince.empty()) return false;
  std::tm tm{};
  const std::string date(ifModifiedSince);
  // strptime stops at the first character it cannot use, so text left after the date makes it
  // unreadable too.
  const char* end = strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  if (!end || *end != '\0') return false;
  // timegm reads the fields as UTC, matching gmtime_r above; mktime would shift them by the local
  // zone.
  return timegm(&tm) >= v.modified;
}

}  // namespace devserver::content
