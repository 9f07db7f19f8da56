// Hashes, keyed digests and random secrets of the devserver (OpenSSL underneath).
#pragma once
#include <string>
#include <string_view>

namespace devserver::crypto {

/// Lower-case hex SHA-256 of DATA.
std::string Sha256Hex(std::string_view data);

/// Lower-case hex HMAC-SHA-256 of DATA under KEY.
std::string HmacHex(std::string_view key, std::string_view data);

/// BYTES random bytes from the system's generator, as lower-case hex (2 x BYTES characters).
std::string RandomHex(size_t bytes);

/// Compares two texts in time independent of where they differ.
bool SafeEqual(std::string_view a, std::string_view b);

}  // namespace devserver::crypto
