// libFuzzer target: arbitrary bytes through the game link's reader and its message handlers.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FeedStream.h"
#include "tests/fuzz/GameRound.h"

namespace {
fuzz::GameRound harness;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness.Build();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FeedStream(data, size, [](std::span<const uint8_t> msg) {
    Client::ProcessData(msg);
  });
  harness.Reset();
  return 0;
}
