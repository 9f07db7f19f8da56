// Message-level helpers for test peers of the two links: frame a message, receive one.
#pragma once
#include <optional>

#include "game/net/MessageIO.h"
#include "game/net/NET.h"
#include "tests/support/LoopbackPeer.h"

namespace testpeer {

/// The bytes of M as the codec frames it (the codec's send buffer is used and left as it is).
template <class M>
Bytes Encode(const M& m, int proto = 245) {
  EncodeMessage(m, proto);
  auto s = NET::Message();
  return {s.begin(), s.end()};
}

/// One whole message from C (header included), or nothing within TIMEOUTMS.
inline std::optional<Bytes> RecvMsg(Conn& c, int timeoutMs = 3000) {
  Bytes head = c.Recv(4, timeoutMs);
  if (head.size() < 4) return std::nullopt;
  size_t len = head[2] | (head[3] << 8);
  if (len < 4) return std::nullopt;
  Bytes rest = c.Recv(len - 4, timeoutMs);
  if (rest.size() != len - 4) return std::nullopt;
  head.insert(head.end(), rest.begin(), rest.end());
  return head;
}

}  // namespace testpeer
