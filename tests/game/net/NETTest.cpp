// The codec: wire forms of every field, the sticky read error, strings and the code page.
#include "game/net/NET.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the writer's current message into an owned vector, so a test can compare it with a byte
// list or feed it to Read while the static writer moves on.
Bytes Sent() {
  auto m = NET::Message();
  return {m.begin(), m.end()};
}

// NET keeps its cursor, lengths and error flags in statics, so each test resets them first;
// otherwise a sticky error from one test would show up in the next.
struct NetTest : ::testing::Test {
  void SetUp() override { NET::ResetStatics(); }
  // A member rather than a local, so the bytes stay alive for the reads that follow once Read has
  // returned.
  Bytes data;
  // With start 0 the bytes are bare fields without a header; a message from Sent needs start 4,
  // which skips its header.
  void Read(Bytes d, int start = 0) {
    data = std::move(d);
    NET::BEGIN_READ(data, static_cast<int32_t>(data.size()), start);
  }
};

TEST_F(NetTest, EmptyMessageIsHeaderOnly) {
  NET::BEGIN_WRITE(245, 101);
  NET::END_WRITE();
  // The header is protocol byte, message id, then the length as two bytes, low byte first. The
  // length counts the header itself, so an empty message says 4.
  EXPECT_EQ(Sent(), (Bytes{245, 101, 4, 0}));
  EXPECT_EQ(NET::WRITE_LEN(), 4);
}

TEST_F(NetTest, FieldsAreLittleEndianAndLengthCountsTheHeader) {
  NET::BEGIN_WRITE();  // no effect on the message begun next
  NET::BEGIN_WRITE(245, 7);
  NET::WRITE_BYTE(300);     // low 8 bits: 44
  NET::WRITE_SHORT(-2);     // FE FF
  NET::WRITE_LONG(0x01020304);
  NET::WRITE_FLOAT(1.0f);   // 00 00 80 3F
  NET::WRITE_STRING("ab");
  NET::END_WRITE();
  // The length 18 is 4 for the header, 1 for the byte, 2 for the short, 4 for the long, 4 for the
  // float and 3 for "ab" with its zero.
  Bytes want{245, 7, 18, 0, 44, 0xFE, 0xFF, 4, 3, 2, 1, 0, 0, 0x80, 0x3F, 'a', 'b', 0};
  EXPECT_EQ(Sent(), want);
  EXPECT_FALSE(NET::writeerror);
}

TEST_F(NetTest, RoundTripOfEveryField) {
  NET::BEGIN_WRITE(245, 1);
  NET::WRITE_BYTE(255);
  NET::WRITE_SHORT(-1);
  NET::WRITE_LONG(-1);
  NET::WRITE_LONG(-123456789);
  NET::WRITE_FLOAT(-3.25f);
  NET::WRITE_STRING("");
  NET::WRITE_STRING("Привет, world");
  NET::WRITE_SHORT(64);
  NET::WRITE_BYTE(0x80);
  NET::END_WRITE();
  Read(Sent(), 4);
  EXPECT_EQ(NET::READ_BYTE(), 255);
  EXPECT_EQ(NET::READ_SHORT(), 65535) << "shorts read back unsigned";
  EXPECT_EQ(NET::READ_ULONG(), 0xFFFFFFFFu);
  EXPECT_EQ(NET::READ_LONG(), -123456789);
  EXPECT_EQ(NET::READ_FLOAT(), -3.25f);
  // An empty string still occupies its terminator on the wire, so reading it has to move the
  // cursor by one.
  int before = NET::READ_POS();
  EXPECT_EQ(NET::READ_STRING(), "");
  EXPECT_EQ(NET::READ_POS(), before + 1);
  EXPECT_EQ(NET::READ_STRING(), "Привет, world");
  // The coordinate is the unsigned short 64 scaled by COORDCOEF to 1.0, and i_coord keeps the
  // unscaled value.
  EXPECT_EQ(NET::READ_COORD(), 1.0f);
  EXPECT_EQ(NET::i_coord, 64);
  // An angle is one byte in steps of 360/256 degrees: 0x80 is 128, which gives 180. The raw 128
  // stays in i_angle.
  EXPECT_EQ(NET::READ_ANGLE(), 180.0f);
  EXPECT_EQ(NET::i_angle, 128);
  EXPECT_FALSE(NET::READ_ERROR());
  // Ending exactly at readlen shows that the reads took the same widths as the writes.
  EXPECT_EQ(NET::READ_POS(), NET::readlen);
}

TEST_F(NetTest, LongOfFourFFIsMinusOneAndCoordinateRange) {
  // Seven bytes feed three reads: four for the long, two for the coordinate and one for the angle.
  Read({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(NET::READ_LONG(), -1);
  EXPECT_EQ(NET::READ_COORD(), 65535 * NET::COORDCOEF);
  // 65535 / 64 = 1023.984375, the largest coordinate two bytes can carry.
  EXPECT_FLOAT_EQ(NET::f_coord, 1023.984375f);
  EXPECT_FLOAT_EQ(NET::READ_ANGLE(), 358.59375f);
}

TEST_F(NetTest, ShortReadSetsStickyErrorButKeepsCursor) {
  Read({9, 8, 7});
  // Only three bytes are left, so the four-byte read returns 0 and consumes none of them.
  EXPECT_EQ(NET::READ_LONG(), 0);
  EXPECT_TRUE(NET::READ_ERROR());
  EXPECT_EQ(NET::READ_POS(), 0);
  EXPECT_EQ(NET::READ_BYTE(), 9) << "a smaller read still succeeds";
  EXPECT_EQ(NET::READ_SHORT(), 8 | (7 << 8));
  EXPECT_TRUE(NET::READ_ERROR()) << "the error stays set";
  // The byte and the short used up all three bytes, so from here every fixed-size read yields
  // zero.
  EXPECT_EQ(NET::READ_FLOAT(), 0.0f);
  EXPECT_EQ(NET::READ_COORD(), 0.0f);
  EXPECT_EQ(NET::READ_ANGLE(), 0.0f);
  EXPECT_EQ(NET::READ_ULONG(), 0u);
  Read({1});
  EXPECT_FALSE(NET::READ_ERROR()) << "BEGIN_READ clears it";
}

// Each row pairs a reader with its wire width. The lambdas capture nothing and so convert to plain
// function pointers, and double holds each int, unsigned and float result exactly.
TEST_F(NetTest, EveryFixedReadFailsOneByteShort) {
  struct Case {
    const char* name;
    int size;
    double (*read)();
  };
  const Case cases[] = {
      {"byte", 1, [] { return double(NET::READ_BYTE()); }},
      {"short", 2, [] { return double(NET::READ_SHORT()); }},
      {"long", 4, [] { return double(NET::READ_LONG()); }},
      {"ulong", 4, [] { return double(NET::READ_ULONG()); }},
      {"float", 4, [] { return double(NET::READ_FLOAT()); }},
      {"coord", 2, [] { return double(NET::READ_COORD()); }},
      {"angle", 1, [] { return double(NET::READ_ANGLE()); }},
  };
  // The filler is non-zero, so a result of 0 can only come from a refused read, never from the
  // data.
  Bytes d(10, 0x11);
  for (const Case& c : cases) {
    // The second argument is the end index, not a count from start. With size 4 the end is 7,
    // which leaves three bytes after position 4.
    NET::BEGIN_READ(d, 4 + c.size - 1, 4);
    EXPECT_EQ(c.read(), 0.0) << c.name;
    EXPECT_TRUE(NET::READ_ERROR()) << c.name;
    EXPECT_EQ(NET::READ_POS(), 4) << c.name;
    NET::BEGIN_READ(d, 4 + c.size, 4);
    EXPECT_NE(c.read(), 0.0) << c.name;
    EXPECT_FALSE(NET::READ_ERROR()) << c.name << " fits exactly";
    EXPECT_EQ(NET::READ_POS(), 4 + c.size) << c.name;
  }
}

TEST_F(NetTest, UnterminatedStringRunsToTheEndAndPoisonsLaterReads) {
  Read({'h', 'i', '!'});
  EXPECT_EQ(NET::READ_STRING(), "hi!");
  EXPECT_FALSE(NET::READ_ERROR()) << "READ_STRING itself never sets the error";
  // The cursor steps over a terminator that isn't there: three characters plus one gives 4,
  // although readlen is 3.
  EXPECT_EQ(NET::READ_POS(), 4) << "one past readlen";
  EXPECT_EQ(NET::READ_BYTE(), 0);
  EXPECT_TRUE(NET::READ_ERROR());
  // Past the end a string read gives an empty result but still advances by one, here from 4 to 5.
  EXPECT_EQ(NET::READ_STRING(), "");
  EXPECT_EQ(NET::READ_POS(), 5);
}

TEST_F(NetTest, ReadLengthNeverExceedsTheBuffer) {
  Bytes d{1, 2};
  // The claimed 1000 is cut down to the two bytes the buffer has, and the negative length below is
  // raised to 0.
  NET::BEGIN_READ(d, 1000, 0);
  EXPECT_EQ(NET::readlen, 2);
  // Uses up both real bytes, so the next read fails at the clamped end and not at the claimed one.
  NET::READ_SHORT();
  EXPECT_EQ(NET::READ_BYTE(), 0);
  EXPECT_TRUE(NET::READ_ERROR());
  NET::BEGIN_READ(d, -5, 0);
  EXPECT_EQ(NET::readlen, 0);
  EXPECT_EQ(NET::READ_STRING(), "");
}

TEST_F(NetTest, InvalidUtf8ComesBackAsReplacementCharacters) {
  // Two strings in one buffer. In the first, 0xFF is never valid UTF-8 and 0xD0 is a lead byte
  // whose continuation is missing because the terminator follows.
  Read({'a', 0xFF, 'b', 0xD0, 0, 0xC0, 0x80, 0xED, 0xA0, 0x80, 0});
  EXPECT_EQ(NET::READ_STRING(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  // Overlong zero and an encoded surrogate are invalid too.
  std::string fffd = "\xEF\xBF\xBD";
  // Each of the five bytes C0 80 ED A0 80 is replaced on its own, so there are five replacement
  // characters, not one per sequence.
  EXPECT_EQ(NET::READ_STRING(), fffd + fffd + fffd + fffd + fffd);
  // A well-formed four-byte sequence must pass through unchanged.
  EXPECT_EQ(NET::SanitizeUtf8("ok \xF0\x9F\x98\x80"), "ok \xF0\x9F\x98\x80");
}

TEST_F(NetTest, WriteThatDoesNotFitIsDroppedAndFlagged) {
  NET::BEGIN_WRITE(245, 23);
  NET::WRITE_BYTE(1);
  // As long as the whole buffer, so together with the five bytes already there and a terminator it
  // can't fit.
  std::string huge(NET::kSendBufferSize, 'x');
  NET::WRITE_STRING(huge);
  EXPECT_TRUE(NET::writeerror);
  EXPECT_EQ(NET::WRITE_LEN(), 5) << "nothing of the string was written";
  // Fills the buffer to the last byte: 5 written, kSendBufferSize - 6 characters and one
  // terminator. It is accepted although writeerror is already set, so the flag doesn't block later
  // writes that fit.
  NET::WRITE_STRING(std::string(NET::kSendBufferSize - 5 - 1, 'y'));
  NET::END_WRITE();
  EXPECT_EQ(NET::WRITE_LEN(), NET::kSendBufferSize);
  NET::WRITE_BYTE(0);
  EXPECT_EQ(NET::WRITE_LEN(), NET::kSendBufferSize);
  NET::BEGIN_WRITE(245, 1);
  EXPECT_FALSE(NET::writeerror) << "a new message starts clean";
}

TEST_F(NetTest, SecondWriterStoresTheAbsolutePosition) {
  std::array<uint8_t, 16> buf{};
  // Writing starts at index 6, and 1 + 2 + 4 bytes later the position is 13.
  NET::_BEGIN_WRITE(buf, 6);
  NET::_WRITE_BYTE(0x1FF);
  NET::_WRITE_SHORT(0x1234);
  NET::_WRITE_LONG(-1);
  // Stores the position as two bytes, low byte first, at indices 2 and 3.
  NET::_END_WRITE(2);
  EXPECT_EQ(NET::_WRITE_LEN(), 13);
  EXPECT_EQ(buf[2], 13) << "the absolute write position, not a length from 2";
  EXPECT_EQ(buf[3], 0);
  EXPECT_EQ(buf[6], 0xFF);
  EXPECT_EQ(buf[7], 0x34);
  EXPECT_EQ(buf[8], 0x12);
  EXPECT_EQ(NET::DecodeInteger(buf, 9), -1);
  NET::_WRITE_FLOAT(2.0f);
  EXPECT_TRUE(NET::writeerror) << "13 + 4 does not fit 16";
  // The two length bytes would need indices 15 and 16, and the buffer ends at 15, so neither is
  // written.
  NET::_END_WRITE(15);
  EXPECT_EQ(buf[15], 0) << "a length that does not fit is not written";
  // Beginning again clears the error, and 12 + 4 = 16 fits exactly.
  NET::_BEGIN_WRITE(buf, 12);
  NET::_WRITE_FLOAT(2.0f);
  EXPECT_FALSE(NET::writeerror);
  EXPECT_EQ(NET::DecodeSingle(buf, 12), 2.0f);
}

TEST_F(NetTest, EncodeDecodeAndBounds) {
  EXPECT_EQ(NET::EncodeShort(-1), (std::array<uint8_t, 2>{0xFF, 0xFF}));
  EXPECT_EQ(NET::EncodeInteger(0x0A0B0C0D), (std::array<uint8_t, 4>{0x0D, 0x0C, 0x0B, 0x0A}));
  auto f = NET::EncodeFloat(-0.5f);
  EXPECT_EQ(NET::DecodeSingle(f, 0), -0.5f);
  Bytes d{0, 0, 0x61, 0xA8, 0xFF, 0xFF, 0xFF, 0xFF};
  // Low byte first: 0x61 + 0xA8 * 256 = 0xA861.
  EXPECT_EQ(NET::DecodeShort(d, 2), 0xA861);
  EXPECT_EQ(NET::DecodeShort(d, 4), 65535);
  EXPECT_EQ(NET::DecodeInteger(d, 4), -1);
  EXPECT_EQ(NET::DecodeUInteger(d, 4), 0xFFFFFFFFu);
  // Offset 7 would need indices 7 and 8 of an eight-byte vector. The decoders return 0 in such a
  // case and read nothing outside it.
  EXPECT_EQ(NET::DecodeShort(d, 7), 0) << "does not fit";
  EXPECT_EQ(NET::DecodeInteger(d, 5), 0);
  EXPECT_EQ(NET::DecodeShort(d, 100), 0);
}

TEST_F(NetTest, PacketOwnsACopyOfItsBytes) {
  // The message names a length of 5, and the last three bytes stand for leftovers in a larger
  // receive buffer that must not be copied.
  uint8_t recv[8] = {245, 1, 5, 0, 42, 99, 99, 99};
  Packet p(recv, 5);
  recv[4] = 0;
  EXPECT_EQ(p.Len, 5);
  EXPECT_EQ(p.Buffer, (Bytes{245, 1, 5, 0, 42}));
}

TEST(CodePage1251, CyrillicAndPunctuation) {
  EXPECT_EQ(NET::ToCodePage1251("Привет"), "\xCF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_EQ(NET::ToCodePage1251("ЁёАЯая"), "\xA8\xB8\xC0\xDF\xE0\xFF");
  EXPECT_EQ(NET::ToCodePage1251("€№—«»"), "\x88\xB9\x97\xAB\xBB");
  EXPECT_EQ(NET::ToCodePage1251("ok 1"), "ok 1");
  // The input is a three-byte character, a two-byte one and a stray byte, and each yields a single
  // '?' whatever its width.
  EXPECT_EQ(NET::ToCodePage1251("日é\xFF"), "???") << "unmappable and invalid become '?'";
  NET::BEGIN_WRITE(245, 0);
  NET::WRITE_STRING_ANSI("Да");
  NET::END_WRITE();
  // Length 7: four header bytes, one byte per letter and the terminator. The same word in UTF-8
  // would take two bytes per letter.
  EXPECT_EQ(Sent(), (Bytes{245, 0, 7, 0, 0xC4, 0xE0, 0}));
}

// Every byte 0x80..0xFF that the system's converter defines must map back to itself.
TEST(CodePage1251, AgreesWithTheSystemConverter) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP1251 converter on this system";
  int checked = 0;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* ip = in;
    char* op = out;
    // iconv counts both of these down and moves the pointers, so they are set up afresh for each
    // byte.
    size_t il = 1, ol = sizeof out;
    // Puts the converter back in its initial state, so a failed conversion can't affect the next
    // byte.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) continue;  // undefined (0x98)
    // op now points just past the last byte written, so the range is the character without the
    // zero padding.
    std::string utf8(out, op);
    EXPECT_EQ(NET::ToCodePage1251(utf8), std::string(1, static_cast<char>(byte))) << "byte " << byte;
    ++checked;
  }
  iconv_close(cd);
  // Of the 128 bytes at most one may be skipped. Without this check a converter that failed on
  // everything would let the test pass.
  EXPECT_GE(checked, 127);
}

}  // namespace
