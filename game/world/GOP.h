// The pool of a match's transient objects (thrown and placed objects, explosions, effects,
// bolts), referred to by the server's object id, and the game-server messages that create them.
#pragma once
#include "game/net/GameProtocol.h"

/// The object pool's entry points. Pool objects are created only through it and all go with the
/// match (Clear, from Controll.DropMenu).
struct GOP {
  /// Releases every pool object of the match.
  static void Clear();

  // Handlers of the game link (main thread, from its dispatch).
  static void recv_specialdrop(const gamemsg::RecvSpecialDrop& m);
  static void recv_detonate(const gamemsg::RecvDetonate& m);
  static void recv_bolt(const gamemsg::RecvBolt& m);
};
