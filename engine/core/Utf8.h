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

/// TEXT as one printable line: control characters (U+0000-U+001F, U+007F, U+0080-U+009F) become
/// "\r", "\n", "\t" or "\xNN" / "\u00NN", and a byte of no valid sequence becomes "\xNN"; all
/// other text is kept. Text from outside (a server's names, chat, replies) goes through this before
/// it reaches a log, the terminal or the console, so it can neither forge a line nor send the
/// terminal an escape sequence.
std::string EscapeControls(std::string_view text);

}  // namespace engine::utf8
