// The desktop's download cache: one file per entry in one folder. An entry file is a short text
// header (the validators, the size and the SHA-256 of the bytes) and then the bytes:
//
//   voltrane-cache 1
//   size 123456
//   sha256 <64 hex digits>
//   etag "abc"
//   last-modified Tue, 05 Jan 2027 05:20:53 GMT
//   <empty line>
//   <the bytes>
//
// It is written to a temporary file in the same folder and renamed over the entry, so a reader
// (or a run killed half way) sees the old entry or the new one, never a mix.
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/io/DownloadCache.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "voltrane-cache 1";
constexpr std::string_view kSuffix = ".entry";
constexpr std::string_view kPartial = ".part";

std::string Sha256(const std::vector<uint8_t>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// A validator goes on one header line: nothing a line break or a control character could split.
bool Printable(const std::string& v) {
  for (unsigned char c : v)
    if (c < 0x20 || c == 0x7f) return false;
  return v.size() <= 512;
}

class FileCache final : public DownloadCache {
 public:
  explicit FileCache(std::string dir) : dir_(std::move(dir)) {}

  std::optional<Entry> Open(const std::string& name, int32_t version) override {
    if (!ValidName(name)) return std::nullopt;
    const fs::path file = Path(name, version);
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    std::optional<Entry> e = Parse(text, &why);
    if (!e) {
      LogWarning("DownloadCache - entry {} v{} dropped: {}", name, version, why);
      std::error_code ec;
      fs::remove(file, ec);
    }
    return e;
  }

  bool Store(const std::string& name, int32_t version, const Entry& e) override {
    if (!ValidName(name)) return false;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    std::string head = std::string(kMagic) + "\nsize " + std::to_string(e.bytes.size()) + "\nsha256 " + Sha256(e.bytes) +
                       "\netag " + (Printable(e.etag) ? e.etag : "") + "\nlast-modified " +
                       (Printable(e.lastModified) ? e.lastModified : "") + "\n\n";
    std::string temp = (fs::path(dir_) / ("." + name + ".XXXXXX" + std::string(kPartial))).string();
    int fd = ::mkstemps(temp.data(), static_cast<int>(kPartial.size()));
    if (fd < 0) {
      LogError("DownloadCache - cannot store {} in {}: {}", name, dir_, std::strerror(errno));
      return false;
    }
    bool ok = WriteAll(fd, head.data(), head.size()) && WriteAll(fd, e.bytes.data(), e.bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), Path(name, version).c_str()) == 0;
    if (!ok) {
      LogError("DownloadCache - cannot store {} in {}: {}", name, dir_, std::strerror(errno));
      ::unlink(temp.c_str());
    }
    return ok;
  }

  std::string Clear() override {
    std::error_code ec;
    if (!fs::exists(dir_, ec)) return {};
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string n = it->path().filename().string();
      // Entries, and the temporary files of stores that never finished.
      if ((n.ends_with(kSuffix) || n.ends_with(kPartial)) && !fs::remove(it->path(), ec)) break;
    }
    return ec ? dir_ + ": " + ec.message() : std::string();
  }

 private:
  fs::path Path(const std::string& name, int32_t version) const {
    // "@" is in no valid name, so no two (name, version) pairs share a file.
    return fs::path(dir_) / (name + "@" + std::to_string(version) + std::string(kSuffix));
  }

  static bool WriteAll(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      ssize_t w = ::write(fd, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      p += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }

  // The entry in TEXT (a whole entry file), or none with WHY.
  static std::optional<Entry> Parse(const std::string& text, std::string* why) {
    size_t end = text.find("\n\n");
    if (end == std::string::npos) return *why = "no header", std::nullopt;
    std::istringstream head(text.substr(0, end));
    std::string line, sha;
    uint64_t size = 0;
    bool sized = false;
    Entry e;
    if (!std::getline(head, line) || line != kMagic) return *why = "not a cache entry", std::nullopt;
    while (std::getline(head, line)) {
      size_t sp = line.find(' ');
      std::string key = line.substr(0, sp), value = sp == std::string::npos ? "" : line.substr(sp + 1);
      if (key == "size") sized = (std::istringstream(value) >> size) && std::to_string(size) == value;
      else if (key == "sha256") sha = value;
      else if (key == "etag") e.etag = value;
      else if (key == "last-modified") e.lastModified = value;
    }
    const size_t start = end + 2;
    if (!sized || text.size() - start != size)
      return *why = "size " + std::to_string(text.size() - start) + " is not the recorded " + std::to_string(size), std::nullopt;
    e.bytes.assign(text.begin() + static_cast<std::ptrdiff_t>(start), text.end());
    if (Sha256(e.bytes) != sha) return *why = "hash does not match", std::nullopt;
    return e;
  }

  std::string dir_;
};

}  // namespace

bool DownloadCache::ValidName(const std::string& n) {
  if (n.empty() || n.size() > 100 || n[0] == '.') return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
  return true;
}

std::vector<std::string> DownloadCache::ConditionalHeaders(const Entry& e) {
  std::vector<std::string> h;
  if (!e.etag.empty() && Printable(e.etag)) h.push_back("If-None-Match: " + e.etag);
  if (!e.lastModified.empty() && Printable(e.lastModified)) h.push_back("If-Modified-Since: " + e.lastModified);
  return h;
}

std::unique_ptr<DownloadCache> OpenFileCache(const std::string& dir) { return std::make_unique<FileCache>(dir); }

}  // namespace engine
