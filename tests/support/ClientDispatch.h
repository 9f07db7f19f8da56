// Messages handed to the game link's own dispatch, as its per-frame step delivers them, so a test
// drives the handlers without a connection.
#pragma once
#include "game/net/Client.h"
#include "tests/support/NetPeer.h"

namespace testpeer {

/// The whole message M (header included) dispatched by the game link.
inline void ToClient(const Bytes& m) {
  Client::ProcessData(m);
}

/// M encoded for protocol PROTO and dispatched by the game link.
template <class M>
void Dispatch(const M& m, int proto = 245) {
  ToClient(Encode(m, proto));
}

}  // namespace testpeer
