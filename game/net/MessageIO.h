// The three readers of a message layout: the encoder, the decoder and the trace printer.
//
// Every message of both protocols is a small struct with one static Layout(m, io) that lists its
// fields in wire order. The encoder, the decoder and the trace all walk that same list, so a
// sender and a parser cannot drift apart:
//
//   struct RecvHealth {
//     static constexpr In kId = In::health;
//     int32_t id = 0, val = 0, val2 = 0;
//     template <class M, class IO> static void Layout(M& m, IO& io) {
//       io.Byte("id", m.id); io.Short("val", m.val); io.Byte("val2", m.val2);
//     }
//   };
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <glm/vec3.hpp>

#include "engine/core/Log.h"
#include "game/net/NET.h"

/// Marks a string field that must never appear in a log or trace (keys, tokens).
enum class Secret { No, Yes };

/// Dotted text of an IPv4 address whose four parts travel as the bytes of a LONG in wire order.
std::string IpText(uint32_t wireLong);
/// The LONG whose wire bytes are the four parts of dotted TEXT; 0 when TEXT is not a dotted quad.
uint32_t IpWire(std::string_view text);

/// Writes the fields through NET's writer (into the send buffer).
struct MsgWriter {
  void Byte(const char*, int32_t v) { NET::WRITE_BYTE(v); }
  void Short(const char*, int32_t v) { NET::WRITE_SHORT(v); }
  void Long(const char*, int32_t v) { NET::WRITE_LONG(v); }
  void Float(const char*, float v) { NET::WRITE_FLOAT(v); }
  /// An angle in degrees as one byte of 360/256-degree steps.
  void Angle(const char*, float v);
  void String(const char*, const std::string& v, Secret = Secret::No) { NET::WRITE_STRING(v); }
  void Vec3(const char*, const glm::vec3& v) {
    NET::WRITE_FLOAT(v.x);
    NET::WRITE_FLOAT(v.y);
    NET::WRITE_FLOAT(v.z);
  }
  /// A port as a SHORT in network byte order.
  void PortBE(const char*, int32_t port) { NET::WRITE_SHORT(((port & 0xFF) << 8) | ((port >> 8) & 0xFF)); }
  void IPv4(const char*, const std::string& dotted) { NET::WRITE_LONG(static_cast<int32_t>(IpWire(dotted))); }
  template <size_t N>
  void Bytes(const char*, const std::array<int32_t, N>& a) {
    for (int32_t v : a) NET::WRITE_BYTE(v);
  }
  /// Rows up to the end of the message (no count on the wire).
  template <class T, class F>
  void Rows(const char*, const std::vector<T>& rows, F row, size_t = SIZE_MAX) {
    for (const T& r : rows) row(r, *this);
  }
  /// A count BYTE, then that many rows.
  template <class T, class F>
  void CountedRows(const char*, const std::vector<T>& rows, F row, size_t = SIZE_MAX) {
    NET::WRITE_BYTE(static_cast<int32_t>(rows.size()));
    for (const T& r : rows) row(r, *this);
  }
  /// The rest of the layout is written only when HAS is true.
  bool Section(bool has) { return has; }
};

/// Reads the fields through NET's reader; missing fields read as 0, 0.0 or "" (readerror set).
/// A list longer than its layout allows is refused before more than that many rows are built:
/// the list is left empty, readerror is set and `over` names it.
struct MsgReader {
  const char* over = nullptr;  // the list that held more rows than its cap
  size_t overCap = 0;
  void Byte(const char*, int32_t& v) { v = NET::READ_BYTE(); }
  void Short(const char*, int32_t& v) { v = NET::READ_SHORT(); }
  void Long(const char*, int32_t& v) { v = NET::READ_LONG(); }
  void Float(const char*, float& v) { v = NET::READ_FLOAT(); }
  void Angle(const char*, float& v) { v = NET::READ_ANGLE(); }
  void String(const char*, std::string& v, Secret = Secret::No) { v = NET::READ_STRING(); }
  void Vec3(const char*, glm::vec3& v) {
    v.x = NET::READ_FLOAT();
    v.y = NET::READ_FLOAT();
    v.z = NET::READ_FLOAT();
  }
  void PortBE(const char*, int32_t& port) {
    int32_t raw = NET::READ_SHORT();
    port = ((raw & 0xFF) << 8) | ((raw >> 8) & 0xFF);
  }
  void IPv4(const char*, std::string& dotted) { dotted = IpText(NET::READ_ULONG()); }
  template <size_t N>
  void Bytes(const char*, std::array<int32_t, N>& a) {
    for (int32_t& v : a) v = NET::READ_BYTE();
  }
  /// Rows while bytes remain, at most MAX (one more whole row refuses the list); a row that runs
  /// past the end of the message is dropped (it would be made of zeros).
  template <class T, class F>
  void Rows(const char* n, std::vector<T>& rows, F row, size_t max = SIZE_MAX) {
    while (NET::READ_POS() < NET::readlen) {
      T r{};
      if (!WholeRow(r, row)) break;
      if (rows.size() == max) return Refuse(n, rows, max);
      rows.push_back(std::move(r));
    }
  }
  /// A count BYTE, then up to that many rows; as with Rows, a row that runs past the end of the
  /// message is dropped, and so are the ones the count promised after it. A count over MAX
  /// refuses the list unread.
  template <class T, class F>
  void CountedRows(const char* n, std::vector<T>& rows, F row, size_t max = SIZE_MAX) {
    const int32_t count = NET::READ_BYTE();
    if (count > 0 && static_cast<size_t>(count) > max) return Refuse(n, rows, max);
    while (static_cast<int32_t>(rows.size()) < count && NET::READ_POS() < NET::readlen) {
      T r{};
      if (!WholeRow(r, row)) break;
      rows.push_back(std::move(r));
    }
  }
  /// A section is present when any payload byte is left.
  bool Section(bool) { return NET::READ_POS() < NET::readlen; }

 private:
  /// Reads one row; false when it ran past the end of the message (readerror stays sticky).
  template <class T, class F>
  bool WholeRow(T& r, F row) {
    const bool before = NET::readerror;
    NET::readerror = false;
    row(r, *this);
    const bool failed = NET::readerror;
    NET::readerror = before || failed;
    return !failed;
  }
  template <class T>
  void Refuse(const char* n, std::vector<T>& rows, size_t max) {
    rows = {};
    over = n;
    overCap = max;
    NET::readerror = true;
  }
};

/// Prints "name=value" for every field; secrets are masked.
struct MsgTracer {
  std::string out;
  void Add(const char* name, std::string_view v) {
    if (!out.empty() && out.back() != '{' && out.back() != '[') out += ' ';
    out += name;
    out += '=';
    out += v;
  }
  void Byte(const char* n, int32_t v) { Add(n, fmt::format("{}", v)); }
  void Short(const char* n, int32_t v) { Add(n, fmt::format("{}", v)); }
  void Long(const char* n, int32_t v) { Add(n, fmt::format("{}", v)); }
  void Float(const char* n, float v) { Add(n, fmt::format("{}", v)); }
  void Angle(const char* n, float v) { Add(n, fmt::format("{}", v)); }
  void String(const char* n, const std::string& v, Secret s = Secret::No) {
    Add(n, s == Secret::Yes ? (v.empty() ? std::string("\"\"") : std::string("<masked>")) : fmt::format("\"{}\"", v));
  }
  void Vec3(const char* n, const glm::vec3& v) { Add(n, fmt::format("({}, {}, {})", v.x, v.y, v.z)); }
  void PortBE(const char* n, int32_t port) { Add(n, fmt::format("{}", port)); }
  void IPv4(const char* n, const std::string& dotted) { Add(n, dotted); }
  template <size_t N>
  void Bytes(const char* n, const std::array<int32_t, N>& a) {
    std::string s;
    for (int32_t v : a) s += fmt::format("{}{}", s.empty() ? "" : ",", v);
    Add(n, "[" + s + "]");
  }
  template <class T, class F>
  void Rows(const char* n, const std::vector<T>& rows, F row, size_t = SIZE_MAX) {
    Add(n, "[");
    for (const T& r : rows) {
      out += out.back() == '[' ? "{" : " {";
      row(r, *this);
      out += '}';
    }
    out += ']';
  }
  template <class T, class F>
  void CountedRows(const char* n, const std::vector<T>& rows, F row, size_t = SIZE_MAX) {
    Rows(n, rows, row);
  }
  bool Section(bool has) { return has; }
};

/// Writes M as a complete message (BEGIN_WRITE with protocol byte PROTO, the fields, END_WRITE)
/// into NET's send buffer.
template <class M>
void EncodeMessage(const M& m, int proto = 245) {
  MsgWriter w;
  NET::BEGIN_WRITE(proto, static_cast<int>(M::kId));
  M::Layout(m, w);
  NET::END_WRITE();
}

/// Decodes the payload of the message MSG (frame included) as M through the reader R.
template <class M>
M DecodeMessage(std::span<const uint8_t> msg, MsgReader& r) {
  NET::BEGIN_READ(msg, static_cast<int32_t>(msg.size()), NET::kHeaderSize);
  M m{};
  M::Layout(m, r);
  return m;
}

/// Decodes the payload of the message MSG (frame included) as M.
template <class M>
M DecodeMessage(std::span<const uint8_t> msg) {
  MsgReader r;
  return DecodeMessage<M>(msg, r);
}

/// The fields of M as "name=value ..." text, secrets masked.
template <class M>
std::string DescribeFields(const M& m) {
  MsgTracer t;
  M::Layout(m, t);
  return t.out;
}

/// "name field=value ..." of M for the trace.
template <class M, class Name>
std::string TraceText(Name name, const M& m) {
  std::string fields = DescribeFields(m);
  return fields.empty() ? std::string(name) : std::string(name) + " " + fields;
}

/// The net.trace switch: every message sent and received is logged with its name and fields.
struct NetTrace {
  static inline bool enabled = false;
};

/// One entry of a link's dispatch table: the handler that decodes and handles message id `id`.
using MessageHandler = void (*)(std::span<const uint8_t> msg);
template <class Id>
struct MessageRoute {
  Id id;
  MessageHandler fn;
};

/// One decoding step per message: decode M's layout, trace it as received on link LINK
/// ("Client", "MasterClient"), hand it to H.
/// A message with a list over its cap is refused in one log line and not handled; the link goes on.
template <const char* Link, class M, void (*H)(const M&)>
void HandleMessage(std::span<const uint8_t> msg) {
  MsgReader r;
  M m = DecodeMessage<M>(msg, r);
  if (r.over) {
    engine::Log("{} - {} refused: more than {} {}", Link, NameOf(M::kId), r.overCap, r.over);
    return;
  }
  if (NetTrace::enabled) engine::Log("{} < {}", Link, TraceText(NameOf(M::kId), m));
  H(m);
}

/// The handler of every message id (null where the link has none), from a list of routes.
template <class Id, size_t N>
constexpr std::array<MessageHandler, 256> MakeDispatchTable(const MessageRoute<Id> (&routes)[N]) {
  std::array<MessageHandler, 256> t{};
  for (const MessageRoute<Id>& r : routes) t[static_cast<uint8_t>(r.id)] = r.fn;
  return t;
}
