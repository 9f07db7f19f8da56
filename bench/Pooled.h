// The pooled objects a match's fire leaves (decals, tracers, arrows, bursts, explosions and the
// skills' effects), held in use for a benchmark's run.
#pragma once
#include "game/world/GOP.h"

namespace bench {

/// COUNT pooled objects of the kinds fire uses most, laid out ten to a row near the middle of
/// the map, that neither move nor expire while the benchmark runs.
inline void HoldPooled(int count) {
  const int kinds[] = {GOP::kDecal, GOP::kTracer, GOP::kArrow, GOP::kBurst, GOP::kExplosion, GOP::kScanRed, GOP::kRegen};
  for (int i = 0; i < count; ++i)
    GOP::Create(kinds[i % 7], {static_cast<float>(i % 10), 1, static_cast<float>(i / 10)}, {0, 1, 0}, {0, 0, 1},
                {0, 0, 0, 1}, 1000000, 0);
  for (PullObject& o : GOP::po) {
    o.t = 1e9f;
    o.speed = 0.001f;
  }
}

}  // namespace bench
