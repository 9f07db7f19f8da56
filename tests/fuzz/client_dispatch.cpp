// libFuzzer target: arbitrary bytes through the game link's reader and its message handlers.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FeedStream.h"
#include "tests/fuzz/GameRound.h"

namespace {
fuzz::GameRound round;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  round.Build();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FeedStream(data, size, [](std::span<const uint8_t> msg) {
    Client::ProcessData(msg);
  });
  round.Reset();
  return 0;
}
