// A human player's profile as the game server's tests seat it: account GID, the default weapons
// of every class.
#pragma once
#include <string>

#include "tools/devserver/Match.h"
#include "tools/devserver/Rules.h"

namespace testsupport {

inline devserver::Profile Human(int32_t gid) {
  devserver::Profile p;
  p.gid = gid;
  p.name = "P" + std::to_string(gid);
  for (int c = 0; c < 4; ++c)
    for (int s = 0; s < 4; ++s)
      p.loadouts[static_cast<size_t>(c)].weapons[static_cast<size_t>(s)] = devserver::rules::DefaultWeapon(c, s);
  return p;
}

}  // namespace testsupport
