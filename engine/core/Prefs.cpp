/*
 * Keeps typed values in a map in memory and saves them as text, one line per entry: a type letter,
 * the escaped key and the value. Open fills the map from the file, setters and deletes change the
 * map and mark it dirty, and Flush then rewrites the whole file. The map, path and mark are
 * process-wide and unlocked, so calls from several threads need outside ordering.
 */
#include "engine/core/Prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <variant>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace engine {
namespace {

using Value = std::variant<int, float, std::string>;
std::map<std::string, Value> store;
std::string path;
// Set by a change, cleared by Open or a finished write; a failed write or rename leaves it set, so
// the next Flush tries again.
bool dirty = false;

// Keys and strings are written percent-escaped so that any byte survives one line per entry.
std::string Escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    // Since c is unsigned, bytes from 128 up give two hex digits: a space becomes %20, byte 0xE9
    // becomes %E9. Escaping '%' itself keeps Unescape unambiguous.
    if (c <= ' ' || c == '%' || c >= 127) {
      out += fmt::format("%{:02X}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::optional<std::string> Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Two digits must follow: for "%4", i + 2 equals the size 2, so the text is refused rather
    // than read past its end.
    if (i + 2 >= s.size()) return std::nullopt;
    unsigned v = 0;
    auto r = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
    if (r.ec != std::errc() || r.ptr != s.data() + i + 3) return std::nullopt;
    out += static_cast<char>(v);
    i += 2;
  }
  return out;
}

// True when P exists and is no regular file: a device, a pipe or a folder given as the store
// (prefs.file=/dev/null, say) is neither read, which could wait forever on a pipe, nor replaced by
// the rename that saves; the values then live in memory only.
bool NotARegularFile(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace

std::string Prefs::DefaultPath() { return (std::filesystem::path(paths::UserData()) / "prefs").string(); }

const std::string& Prefs::Path() { return path; }

// Drops unsaved changes of the store open before. A missing file leaves the mark clear, so no file
// is created until something changes.
void Prefs::Open(const std::string& p) {
  store.clear();
  dirty = false;
  path = p;
  if (NotARegularFile(path)) {
    Log("Prefs - {} is not a regular file; preferences are kept in memory only", path);
    return;
  }
  std::ifstream in(path);
  if (!in) return;
  std::string line;
  int lineno = 0;
  while (std::getline(in, line)) {
    ++lineno;
    if (line.empty()) continue;
    std::istringstream ls(line);
    std::string type, key, value;
    ls >> type >> key;
    // When nothing follows the key, value stays empty, which is a valid string but no valid
    // number.
    std::getline(ls >> std::ws, value);
    auto k = Unescape(key);
    bool ok = k.has_value() && !k->empty() && type.size() == 1;
    if (ok && type == "i") {
      int v = 0;
      auto r = std::from_chars(value.data(), value.data() + value.size(), v);
      // The number must fill the whole value and fit: "12x" stops at the x, and 3000000000
      // overflows an int.
      ok = r.ec == std::errc() && r.ptr == value.data() + value.size();
      if (ok) store[*k] = v;
    } else if (ok && type == "f") {
      float v = 0;
      auto r = std::from_chars(value.data(), value.data() + value.size(), v);
      ok = r.ec == std::errc() && r.ptr == value.data() + value.size();
      if (ok) store[*k] = v;
    } else if (ok && type == "s") {
      auto v = Unescape(value);
      ok = v.has_value();
      if (ok) store[*k] = *v;
    } else {
      ok = false;
    }
    if (!ok) Log("Prefs - skipped unreadable line {} of {}", lineno, path);
  }
}

bool Prefs::HasKey(const std::string& key) { return store.count(key) > 0; }

void Prefs::DeleteKey(const std::string& key) {
  if (store.erase(key)) dirty = true;
}

void Prefs::DeleteAll() {
  if (!store.empty()) dirty = true;
  store.clear();
}

int Prefs::GetInt(const std::string& key, int fallback) {
  auto it = store.find(key);
  if (it == store.end()) return fallback;
  // A value stored under another type is not converted: after SetFloat("k", 2), GetInt("k", 5)
  // gives 5.
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return fallback;
}

float Prefs::GetFloat(const std::string& key, float fallback) {
  auto it = store.find(key);
  if (it == store.end()) return fallback;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return fallback;
}

std::string Prefs::GetString(const std::string& key, const std::string& fallback) {
  auto it = store.find(key);
  if (it == store.end()) return fallback;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return fallback;
}

void Prefs::SetInt(const std::string& key, int value) {
  // Replaces an entry of any type; the mark is set even when the value is unchanged.
  store[key] = value;
  dirty = true;
}
void Prefs::SetFloat(const std::string& key, float value) {
  store[key] = value;
  dirty = true;
}
void Prefs::SetString(const std::string& key, const std::string& value) {
  store[key] = value;
  dirty = true;
}

bool Prefs::Flush() {
  if (!dirty || path.empty()) return true;
  std::string text;
  for (auto& [k, v] : store) {
    if (auto* i = std::get_if<int>(&v)) {
      text += fmt::format("i {} {}\n", Escape(k), *i);
    } else if (auto* f = std::get_if<float>(&v)) {
      text += fmt::format("f {} {}\n", Escape(k), *f);
    } else {
      text += fmt::format("s {} {}\n", Escape(k), Escape(std::get<std::string>(v)));
    }
  }
  if (NotARegularFile(path)) {
    dirty = false;  // said once, at the open
    return false;
  }
  std::error_code ec;
  std::filesystem::path target(path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // A new file of a name no one can guess, beside the target (so the rename stays on one file
  // system): a link or a file planted at a temporary name is never opened, let alone written.
  std::string tmp = path + ".XXXXXX";
  // Fills in the X's in place, so tmp then names the file really created.
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    Log("Prefs - cannot write {}: {}", tmp, std::strerror(errno));
    return false;
  }
  ::fchmod(fd, 0600);
  size_t done = 0;
  while (done < text.size()) {
    // One write may take fewer bytes than asked, so the loop goes on from done.
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Log("Prefs - cannot write {}: {}", tmp, std::strerror(errno));
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced || ::rename(tmp.c_str(), path.c_str()) != 0) {
    Log("Prefs - cannot replace {}: {}", path, std::strerror(errno));
    ::unlink(tmp.c_str());
    return false;
  }
  dirty = false;
  return true;
}

}  // namespace engine
