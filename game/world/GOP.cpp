#include "game/world/GOP.h"

// The pool's objects come with the world's throwables and effects; until then a match creates
// none, so there is nothing to release and the messages that would create one have no effect.
void GOP::Clear() {}

void GOP::recv_specialdrop(const gamemsg::RecvSpecialDrop&) {}
void GOP::recv_detonate(const gamemsg::RecvDetonate&) {}
void GOP::recv_bolt(const gamemsg::RecvBolt&) {}
