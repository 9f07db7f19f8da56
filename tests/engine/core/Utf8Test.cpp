#include "engine/core/Utf8.h"

#include <gtest/gtest.h>

using engine::utf8::kInvalid;

TEST(Utf8, NextDecodesOrRejectsOneSequence) {
  struct Case {
    std::string bytes;
    char32_t cp;
    size_t consumed;
  } cases[] = {
      {"A", U'A', 1},
      {"\xD0\x98", 0x418, 2},                  // И
      {"\xE2\x82\xAC", 0x20AC, 3},             // €
      {"\xF0\x9F\x98\x80", 0x1F600, 4},        // emoji
      {"\xC0\x80", kInvalid, 1},               // overlong zero
      {"\xE0\x80\xAF", kInvalid, 1},           // overlong '/'
      {"\xED\xA0\x80", kInvalid, 1},           // surrogate
      {"\xF4\x90\x80\x80", kInvalid, 1},       // above U+10FFFF
      {"\xE2\x82", kInvalid, 1},               // cut short
      {"\x80", kInvalid, 1},                   // stray continuation byte
      {"\xD0" "A", kInvalid, 1},               // lead byte without its continuation
  };
  for (const Case& c : cases) {
    size_t i = 0;
    EXPECT_EQ(engine::utf8::Next(c.bytes, i), c.cp) << c.bytes;
    EXPECT_EQ(i, c.consumed) << c.bytes;
  }
}

TEST(Utf8, AppendRoundTripsThroughDecode) {
  std::string s;
  for (char32_t cp : {U'a', char32_t{0x44F}, char32_t{0x20AC}, char32_t{0x1F600}}) engine::utf8::Append(s, cp);
  std::vector<char32_t> out;
  ASSERT_TRUE(engine::utf8::Decode(s, out));
  EXPECT_EQ(out, (std::vector<char32_t>{U'a', 0x44F, 0x20AC, 0x1F600}));
  out.clear();
  EXPECT_FALSE(engine::utf8::Decode("ok\xFF", out));
}

// Text for a log line or the console: control characters and stray bytes become visible escapes,
// everything printable (Cyrillic, emoji, backslashes) stays as it is.
TEST(Utf8, EscapeControlsKeepsOneLineAndNoEscapeSequences) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain line", "plain line"},
      {"", ""},
      {"ok\r\n[12.000] MasterClient - forged", "ok\\r\\n[12.000] MasterClient - forged"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\x7f", "tab\\there\\x7f"},
      {"\xC2\x9B" "31m", "\\u009b31m"},                // the one-character CSI (U+009B)
      {"\xD0\x98\xD0\xB3\xD1\x80\xD0\xBE\xD0\xBA \xF0\x9F\x98\x80", "\xD0\x98\xD0\xB3\xD1\x80\xD0\xBE\xD0\xBA \xF0\x9F\x98\x80"},
      {"bad \xFF\xC0 end", "bad \\xff\\xc0 end"},
      {"C:\\maps\\x41", "C:\\maps\\x41"},             // a literal backslash is left alone
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::utf8::EscapeControls(c.in), c.out) << c.in;
    EXPECT_EQ(engine::utf8::EscapeControls(c.out), c.out) << "escaping twice changes nothing: " << c.out;
  }
}
