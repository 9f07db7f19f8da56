// libFuzzer target: arbitrary bytes read as a demo file, and its server messages through the game
// link's handlers as a playback dispatches them.
#include <cstddef>
#include <cstdint>

#include "game/net/Demo.h"
#include "tests/fuzz/GameRound.h"

namespace {
fuzz::GameRound harness;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness.Build();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  demo::File file;
  file.bytes.assign(data, data + size);
  if (demo::Parse(file).empty())
    for (const demo::Record& r : file.records)
      if (r.source == demo::Source::Server) Client::ProcessData(r.message);
  harness.Reset();
  return 0;
}
