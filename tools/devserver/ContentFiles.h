// What the content host may serve: a request path mapped to one file of the content folder,
// or nothing. Names are checked character by character; nothing outside the folder is reachable.
#pragma once
#include <filesystem>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace devserver::content {

/// The file for a GET of PATH ("/vtweb/android/data/NAME" or "/data/NAME"), when NAME is one
/// plain file name (letters, digits, "_", "-", "." but no leading "." and no "..") of a regular
/// file directly inside DIR; none otherwise.
std::optional<std::filesystem::path> Resolve(const std::filesystem::path& dir, std::string_view path);

/// The file of the web build for a GET of PATH: "/" is DIR/index.html, "/NAME" and "/DIR/NAME"
/// files inside DIR, every part of the path one plain name as above (a query is ignored); none
/// for an empty DIR, any other path, or a file that is not inside DIR.
std::optional<std::filesystem::path> ResolveWeb(const std::filesystem::path& dir, std::string_view path);

/// True for a file name the host would serve (the character rule alone).
bool SafeName(std::string_view name);

/// What the host tells a client about a file it serves, for the client's next, conditional
/// request: a strong ETag (a hash of the bytes, so a changed file is noticed whatever its time)
/// and the modification time, as the HTTP date of Last-Modified and in seconds.
struct Validators {
  std::string etag;
  std::string lastModified;
  std::time_t modified = 0;
};
Validators ValidatorsOf(std::string_view bytes, std::filesystem::file_time_type modified);

/// Whether a GET carrying IFNONEMATCH and IFMODIFIEDSINCE (the request's headers, empty when it
/// had none) is answered "304 Not Modified" for a file with validators V: If-None-Match decides
/// when present (one of its tags, or "*", matches); otherwise an If-Modified-Since date at or
/// after the file's time. An unreadable date never matches.
bool NotModified(const Validators& v, std::string_view ifNoneMatch, std::string_view ifModifiedSince);

}  // namespace devserver::content
