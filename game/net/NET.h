// The binary codec of both network protocols: message framing, field writers and the reader.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// One received message: an owned copy of exactly its bytes (header included) and its length.
struct Packet {
  std::vector<uint8_t> Buffer;
  int32_t Len = 0;

  Packet() = default;
  /// Copies the first LEN bytes of BUF, so that the receive buffer can be reused at once.
  Packet(const uint8_t* buf, int32_t len) : Buffer(buf, buf + len), Len(len) {}
};

/// Frame of every message in both directions: byte 0 the protocol byte (245), byte 1 the message
/// id, bytes 2-3 the whole length (header included) as unsigned 16-bit little-endian, payload
/// from byte 4. All fields little-endian, strings zero-terminated, no padding.
///
/// The writer and the reader are process-wide cursors used by the main thread only, one message
/// at a time: messages are built and sent synchronously, and decoded by the handlers that the
/// per-frame dispatch runs. The socket readers never touch them (they only call DecodeShort on
/// their own buffers).
class NET {
 public:
  static constexpr int32_t kHeaderSize = 4;
  static constexpr int32_t kSendBufferSize = 8193;

  static constexpr float COORDRES = 64.0f;
  static constexpr float COORDCOEF = 1.0f / COORDRES;

  // The shared send buffer and its cursor.
  static inline std::array<uint8_t, kSendBufferSize> sendbuffer{};
  static inline int32_t writepos = 0;
  /// Set when a write did not fit the buffer it targets; the bytes were not written and the
  /// message must not be sent. Cleared by BEGIN_WRITE and _BEGIN_WRITE.
  static inline bool writeerror = false;
  /// The target of the second writer (a caller's buffer).
  static inline std::span<uint8_t> b;

  // The read cursor over the message being decoded.
  static inline const uint8_t* readbuffer = nullptr;
  static inline int32_t readlen = 0;
  static inline int32_t readpos = 0;
  static inline bool readerror = false;

  // Raw and scaled value of the last coordinate and angle read.
  static inline int32_t i_coord = 0;
  static inline float f_coord = 0.0f;
  static inline int32_t i_angle = 0;
  static inline float f_angle = 0.0f;

  // --- Writer (into sendbuffer) ---
  /// Starts a message: protocol byte and id at offsets 0 and 1, cursor at 4.
  static void BEGIN_WRITE(int proto, int packetid);
  /// Moves the cursor to 0; a message begun afterwards with BEGIN_WRITE(proto, id) is unaffected.
  static void BEGIN_WRITE();
  /// Low 8 bits of VALUE.
  static void WRITE_BYTE(int value);
  /// Low 16 bits of VALUE (a signed 16-bit value on the wire side of the writer).
  static void WRITE_SHORT(int value);
  static void WRITE_LONG(int32_t value);
  static void WRITE_FLOAT(float value);
  /// The UTF-8 bytes of VALUE, then a zero byte.
  static void WRITE_STRING(std::string_view value);
  /// VALUE (UTF-8) converted to Windows code page 1251, then a zero byte.
  static void WRITE_STRING_ANSI(std::string_view value);
  /// Stores the finished length at offsets 2-3; bytes 0 .. writepos-1 are then the message.
  static void END_WRITE();
  static int32_t WRITE_LEN() { return writepos; }
  /// The send buffer itself.
  static const uint8_t* WRITE_DATA() { return sendbuffer.data(); }
  /// The finished message: bytes 0 .. writepos-1 of the send buffer.
  static std::span<const uint8_t> Message() { return {sendbuffer.data(), static_cast<size_t>(writepos > 0 ? writepos : 0)}; }

  // --- Second writer (into a caller's buffer; shares writepos with the main writer) ---
  static void _BEGIN_WRITE(std::span<uint8_t> buffer, int32_t offset);
  static void _WRITE_BYTE(int value);
  static void _WRITE_SHORT(int value);
  static void _WRITE_FLOAT(float value);
  static void _WRITE_LONG(int32_t value);
  /// Writes writepos (the absolute position in b, not a length from OFS) at offset OFS of b.
  static void _END_WRITE(int32_t ofs);
  static int32_t _WRITE_LEN() { return writepos; }

  // --- Reader ---
  /// Points the cursor at the first LEN bytes of INBYTES (at most its size), at STARTPOS.
  static void BEGIN_READ(std::span<const uint8_t> inBytes, int32_t len, int32_t startpos);
  /// Each read of a fixed-size field that does not fit before readlen sets readerror, returns 0
  /// and leaves the cursor where it is, so that a following smaller read still succeeds.
  static int32_t READ_BYTE();
  /// Unsigned: 0..65535.
  static int32_t READ_SHORT();
  static int32_t READ_LONG();
  static uint32_t READ_ULONG();
  static float READ_FLOAT();
  /// A short read as a coordinate: raw x COORDCOEF (1/64 steps).
  static float READ_COORD();
  /// A byte read as an angle: raw x 360/256 degrees.
  static float READ_ANGLE();
  /// Bytes up to the first zero or readlen; the cursor moves past them and one more (the
  /// terminator, or past the end when there was none). Invalid UTF-8 sequences come back as
  /// U+FFFD. Never sets readerror, but a string that ran to the end makes every later read fail.
  static std::string READ_STRING();
  static bool READ_ERROR() { return readerror; }
  static int32_t READ_POS() { return readpos; }

  // --- Stateless helpers ---
  static std::array<uint8_t, 2> EncodeShort(int16_t inShort);
  static std::array<uint8_t, 4> EncodeInteger(int32_t inInt);
  static std::array<uint8_t, 4> EncodeFloat(float inFloat);
  /// Little-endian values at POS of any buffer; 0 when they do not fit.
  static int32_t DecodeShort(std::span<const uint8_t> inBytes, size_t pos);
  static int32_t DecodeInteger(std::span<const uint8_t> inBytes, size_t pos);
  static uint32_t DecodeUInteger(std::span<const uint8_t> inBytes, size_t pos);
  static float DecodeSingle(std::span<const uint8_t> inBytes, size_t pos);

  /// UTF-8 to code page 1251; characters the code page lacks (and invalid bytes) become '?'.
  static std::string ToCodePage1251(std::string_view utf8);
  /// Copies TEXT with every invalid UTF-8 sequence replaced by U+FFFD.
  static std::string SanitizeUtf8(std::string_view text);

  static void ResetStatics();

 private:
  static bool Put(std::span<uint8_t> target, const void* src, size_t n);
  static bool Take(size_t n);
};
