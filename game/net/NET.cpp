/*
 * Turns values into little-endian bytes and back through static cursors. Both writers go through
 * Put, which checks the room and advances the one writepos they share, so a message must be
 * finished in one buffer before the other is begun. Reading starts with BEGIN_READ, and the
 * fixed-size reads ask Take before touching a byte. Errors stick until the next begin call with a
 * target or message, so a caller can process a whole message and check once at the end. Text
 * leaves as given or as code page 1251, and is repaired to valid UTF-8 when read.
 */
#include "game/net/NET.h"

#include <bit>
#include <cstring>

#include "engine/core/Utf8.h"

namespace {

// Code points of the bytes 0x80..0xFF of Windows code page 1251 (0 where the page has none).
constexpr std::array<uint16_t, 128> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    // C0..FF: А..я, U+0410..U+044F in order.
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F};

// A table hit at index k becomes byte 0x80 + k: U+0410 sits at index 64 and gives 0xC0. The
// table's 0 entry cannot match, because code point 0 already leaves through the ASCII branch.
char ToCp1251(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  for (size_t k = 0; k < kCp1251High.size(); ++k)
    if (kCp1251High[k] == cp) return static_cast<char>(0x80 + k);
  return '?';
}

std::array<uint8_t, 2> Le16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

std::array<uint8_t, 4> Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

}  // namespace

// --- Writer ---

bool NET::Put(std::span<uint8_t> target, const void* src, size_t n) {
  // The sign test comes first because a negative cursor cast to size_t would turn into a huge
  // number. A refused write leaves the cursor in place, so a shorter one after it may still land;
  // only writeerror tells that the message has a gap.
  if (writepos < 0 || static_cast<size_t>(writepos) + n > target.size()) {
    writeerror = true;
    return false;
  }
  // An empty string_view may carry a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (n) std::memcpy(target.data() + writepos, src, n);
  writepos += static_cast<int32_t>(n);
  return true;
}

void NET::BEGIN_WRITE(int proto, int packetid) {
  sendbuffer[0] = static_cast<uint8_t>(proto);
  sendbuffer[1] = static_cast<uint8_t>(packetid);
  // Holds the place of the length until END_WRITE knows it.
  sendbuffer[2] = 0;
  sendbuffer[3] = 0;
  writepos = kHeaderSize;
  writeerror = false;
}

// Unlike the overload with arguments, this leaves writeerror and the header bytes untouched.
void NET::BEGIN_WRITE() { writepos = 0; }

void NET::WRITE_BYTE(int value) {
  auto v = static_cast<uint8_t>(value);
  Put(sendbuffer, &v, 1);
}

void NET::WRITE_SHORT(int value) { Put(sendbuffer, Le16(static_cast<uint16_t>(value)).data(), 2); }

void NET::WRITE_LONG(int32_t value) { Put(sendbuffer, Le32(static_cast<uint32_t>(value)).data(), 4); }

void NET::WRITE_FLOAT(float value) { Put(sendbuffer, Le32(std::bit_cast<uint32_t>(value)).data(), 4); }

void NET::WRITE_STRING(std::string_view value) {
  // All or nothing, so that an overlong text never leaves a string without its terminator.
  if (writepos < 0 || static_cast<size_t>(writepos) + value.size() + 1 > sendbuffer.size()) {
    writeerror = true;
    return;
  }
  Put(sendbuffer, value.data(), value.size());
  WRITE_BYTE(0);
}

void NET::WRITE_STRING_ANSI(std::string_view value) { WRITE_STRING(ToCodePage1251(value)); }

void NET::END_WRITE() {
  int32_t n = writepos;
  // The length counts the header: one SHORT after it ends at position 6, stored as 06 00.
  auto le = Le16(static_cast<uint16_t>(n));
  sendbuffer[2] = le[0];
  sendbuffer[3] = le[1];
  writepos = static_cast<int16_t>(n);
}

// --- Second writer ---

void NET::_BEGIN_WRITE(std::span<uint8_t> buffer, int32_t offset) {
  // Only a view is kept, so the caller's buffer must outlive the writes. The offset is not checked
  // here; Put refuses a write that starts from a bad one.
  b = buffer;
  writepos = offset;
  writeerror = false;
}

void NET::_WRITE_BYTE(int value) {
  auto v = static_cast<uint8_t>(value);
  Put(b, &v, 1);
}

void NET::_WRITE_SHORT(int value) { Put(b, Le16(static_cast<uint16_t>(value)).data(), 2); }

void NET::_WRITE_FLOAT(float value) { Put(b, Le32(std::bit_cast<uint32_t>(value)).data(), 4); }

void NET::_WRITE_LONG(int32_t value) { Put(b, Le32(static_cast<uint32_t>(value)).data(), 4); }

void NET::_END_WRITE(int32_t ofs) {
  int32_t n = writepos;
  // The length field needs two bytes inside b. With ofs 2 and the cursor at 10, b[2] becomes 10
  // and b[3] becomes 0.
  if (ofs < 0 || static_cast<size_t>(ofs) + 2 > b.size()) {
    writeerror = true;
  } else {
    auto le = Le16(static_cast<uint16_t>(n));
    b[ofs] = le[0];
    b[ofs + 1] = le[1];
  }
  writepos = static_cast<int16_t>(n);
}

// --- Reader ---

void NET::BEGIN_READ(std::span<const uint8_t> inBytes, int32_t len, int32_t startpos) {
  // The bytes are not copied, so they must stay alive and unmoved until the last read.
  readbuffer = inBytes.data();
  int64_t l = len < 0 ? 0 : len;
  // Clamps the claimed length to the bytes present: 10 over a span of 6 gives readlen 6, and a
  // negative length gives 0.
  if (static_cast<uint64_t>(l) > inBytes.size()) l = static_cast<int64_t>(inBytes.size());
  readlen = static_cast<int32_t>(l);
  readpos = startpos;
  readerror = false;
}

bool NET::Take(size_t n) {
  // Only checks; the caller moves the cursor. The sum is 64-bit because READ_STRING can leave
  // readpos at INT32_MAX, where a 32-bit addition would overflow.
  if (readpos < 0 || static_cast<int64_t>(readpos) + static_cast<int64_t>(n) > readlen) {
    readerror = true;
    return false;
  }
  return true;
}

int32_t NET::READ_BYTE() {
  if (!Take(1)) return 0;
  return readbuffer[readpos++];
}

int32_t NET::READ_SHORT() {
  if (!Take(2)) return 0;
  int32_t v = readbuffer[readpos] | (readbuffer[readpos + 1] << 8);
  readpos += 2;
  return v;
}

uint32_t NET::READ_ULONG() {
  if (!Take(4)) return 0;
  // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more never reaches
  // the sign bit of an int.
  uint32_t v = static_cast<uint32_t>(readbuffer[readpos]) | (static_cast<uint32_t>(readbuffer[readpos + 1]) << 8) |
               (static_cast<uint32_t>(readbuffer[readpos + 2]) << 16) |
               (static_cast<uint32_t>(readbuffer[readpos + 3]) << 24);
  readpos += 4;
  return v;
}

int32_t NET::READ_LONG() { return static_cast<int32_t>(READ_ULONG()); }

float NET::READ_FLOAT() {
  if (!Take(4)) return 0.0f;
  return std::bit_cast<float>(READ_ULONG());
}

float NET::READ_COORD() {
  // Checked before READ_SHORT so that a failed read keeps the previous i_coord and f_coord. A raw
  // 96 gives 1.5.
  if (!Take(2)) return 0.0f;
  i_coord = READ_SHORT();
  f_coord = COORDCOEF * static_cast<float>(i_coord);
  return f_coord;
}

float NET::READ_ANGLE() {
  if (!Take(1)) return 0.0f;
  i_angle = READ_BYTE();
  // A raw 64 gives 90 degrees; the largest, 255, gives 358.59375, so 360 itself never comes back.
  f_angle = static_cast<float>(i_angle) * 360.0f * 0.00390625f;
  return f_angle;
}

std::string NET::READ_STRING() {
  int32_t start = readpos;
  int32_t end = start;
  if (start >= 0)
    while (end < readlen && readbuffer[end] != 0) ++end;
  // For "AB" and its zero at position 4, end is 6, count is 2 and the cursor moves to 7.
  int32_t count = end - start;
  // Past the counted bytes and one more; saturating so that repeated reads at the end stay sane.
  readpos = readpos < INT32_MAX - count - 1 ? readpos + count + 1 : INT32_MAX;
  // An empty string, or a cursor at or past the end, stops here before a pointer is formed from
  // readbuffer.
  if (count <= 0) return {};
  return SanitizeUtf8({reinterpret_cast<const char*>(readbuffer + start), static_cast<size_t>(count)});
}

// --- Stateless helpers ---

std::array<uint8_t, 2> NET::EncodeShort(int16_t inShort) { return Le16(static_cast<uint16_t>(inShort)); }

std::array<uint8_t, 4> NET::EncodeInteger(int32_t inInt) { return Le32(static_cast<uint32_t>(inInt)); }

std::array<uint8_t, 4> NET::EncodeFloat(float inFloat) { return Le32(std::bit_cast<uint32_t>(inFloat)); }

int32_t NET::DecodeShort(std::span<const uint8_t> in, size_t pos) {
  // Testing pos against the size first keeps the unsigned subtraction from wrapping round.
  if (pos > in.size() || in.size() - pos < 2) return 0;
  return in[pos] | (in[pos + 1] << 8);
}

uint32_t NET::DecodeUInteger(std::span<const uint8_t> in, size_t pos) {
  if (pos > in.size() || in.size() - pos < 4) return 0;
  return static_cast<uint32_t>(in[pos]) | (static_cast<uint32_t>(in[pos + 1]) << 8) |
         (static_cast<uint32_t>(in[pos + 2]) << 16) | (static_cast<uint32_t>(in[pos + 3]) << 24);
}

int32_t NET::DecodeInteger(std::span<const uint8_t> in, size_t pos) {
  return static_cast<int32_t>(DecodeUInteger(in, pos));
}

// Bytes that do not fit decode as 0.0, since DecodeUInteger then returns 0 and all-zero bits are
// the float zero.
float NET::DecodeSingle(std::span<const uint8_t> in, size_t pos) { return std::bit_cast<float>(DecodeUInteger(in, pos)); }

std::string NET::ToCodePage1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    // Next moves i past the sequence it decodes, which is why the loop has no step of its own.
    // Each sequence yields one byte, so the reserved size is enough.
    char32_t cp = engine::utf8::Next(utf8, i);
    out += cp == engine::utf8::kInvalid ? '?' : ToCp1251(cp);
  }
  return out;
}

std::string NET::SanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t from = i;
    char32_t cp = engine::utf8::Next(text, i);
    if (cp == engine::utf8::kInvalid)
      engine::utf8::Append(out, 0xFFFD);
    else
      out.append(text.substr(from, i - from));
  }
  return out;
}

// Drops the views of callers' buffers as well as the cursors; with readlen at 0, fixed-size reads
// fail until the next BEGIN_READ.
void NET::ResetStatics() {
  sendbuffer.fill(0);
  writepos = 0;
  writeerror = false;
  b = {};
  readbuffer = nullptr;
  readlen = 0;
  readpos = 0;
  readerror = false;
  i_coord = 0;
  f_coord = 0.0f;
  i_angle = 0;
  f_angle = 0.0f;
}
