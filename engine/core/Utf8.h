// Strict UTF-8 decoding and encoding, shared by the codec, the GUI's text and the tools.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine::utf8 {

/// What Next returns for a byte that does not start a valid sequence.
inline constexpr char32_t kInvalid = 0xFFFFFFFF;

/// Decodes the code point at S[I] and advances I past it. An invalid or truncated sequence, an
/// overlong form, a surrogate or a value above U+10FFFF yields kInvalid and consumes one byte.
char32_t Next(std::string_view s, size_t& i);

/// Appends the UTF-8 bytes of CP.
void Append(std::string& out, char32_t cp);

/// Decodes all of S into OUT; false (OUT partly filled) at the first invalid sequence.
bool Decode(std::string_view s, std::vector<char32_t>& out);

}  // namespace engine::utf8
