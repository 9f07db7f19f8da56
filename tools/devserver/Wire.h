// The devserver's side of both protocols: it speaks the client's own message layouts
// (game/net/GameProtocol.h, game/net/MasterProtocol.h), so the two can never drift apart. This file
// only turns a layout into an owned frame and checks that what a client sent is exactly one.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "game/net/GameProtocol.h"
#include "game/net/MasterProtocol.h"
#include "game/net/MessageIO.h"
#include "game/net/NET.h"

namespace devserver {

using Bytes = std::vector<uint8_t>;

namespace wire {

inline constexpr int kProto = 245;

/// The whole frame of message M, as the devserver sends it.
template <class M>
Bytes Encode(const M& m) {
  EncodeMessage(m, kProto);
  // Every message the devserver builds is far below the send buffer; a failed write is a bug.
  if (NET::writeerror) throw std::logic_error("devserver message does not fit the send buffer");
  auto f = NET::Message();
  return Bytes(f.begin(), f.end());
}

/// True when MSG is a frame of this protocol whose length field is its real length.
inline bool FrameOk(std::span<const uint8_t> msg) {
  return msg.size() >= static_cast<size_t>(NET::kHeaderSize) && msg[0] == kProto &&
         NET::DecodeShort(msg, 2) == static_cast<int32_t>(msg.size());
}

/// MSG decoded as M when it is exactly M's layout: every field present, strings terminated and
/// nothing left over. Anything else is a broken or hostile client.
template <class M>
std::optional<M> DecodeExact(std::span<const uint8_t> msg) {
  M m = DecodeMessage<M>(msg);
  if (NET::READ_ERROR() || NET::READ_POS() != static_cast<int32_t>(msg.size())) return std::nullopt;
  return m;
}

/// The bytes of A as the int fields of a layout array.
template <size_t N, class T>
std::array<int32_t, N> Ints(const std::array<T, N>& a) {
  std::array<int32_t, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = static_cast<int32_t>(a[i]);
  return out;
}

/// The address the devserver's servers are reached at (it listens on loopback only).
inline constexpr const char* kLoopback = "127.0.0.1";

}  // namespace wire
}  // namespace devserver
