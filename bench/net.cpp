// The codec and the stream reassembly: the position message both ways, cutting one 30000-byte
// read of small messages with the linear cutter against the move-after-every-message reference,
// the link's whole reader step (cut and queue under one lock) with the frame's take, and a frame's
// link work while the server never completes the connect or never reads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "game/net/GameProtocol.h"
#include "game/net/Link.h"
#include "game/net/StreamCutter.h"
#include "tests/support/NetPeer.h"
#include "tests/support/QuadraticCutter.h"

namespace {

void BM_EncodePos(benchmark::State& state) {
  gamemsg::SendPos p{12.5f, 1.0f, -40.25f, 93.0f, -10.0f, 5};
  for (auto _ : state) {
    EncodeMessage(p);
    benchmark::DoNotOptimize(NET::sendbuffer.data());
    p.rx += 0.01f;
  }
}
BENCHMARK(BM_EncodePos);

void BM_DecodePos(benchmark::State& state) {
  testpeer::Bytes msg = testpeer::Encode(gamemsg::RecvPos{3, 12.5f, 1.0f, -40.25f, 93.0f, -10.0f, 5});
  for (auto _ : state) {
    auto m = DecodeMessage<gamemsg::RecvPos>(msg);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_DecodePos);

// As many whole messages of SIZE bytes as fit one read of 30000 bytes.
testpeer::Bytes OneRead(int size) {
  testpeer::Bytes one(static_cast<size_t>(size), 0);
  one[0] = 245;
  one[1] = 1;
  one[2] = static_cast<uint8_t>(size);
  one[3] = static_cast<uint8_t>(size >> 8);
  testpeer::Bytes stream;
  while (stream.size() + one.size() <= 30000) stream.insert(stream.end(), one.begin(), one.end());
  return stream;
}

template <class Cutter>
void Cut(benchmark::State& state) {
  testpeer::Bytes stream = OneRead(static_cast<int>(state.range(0)));
  Cutter c;
  int64_t messages = 0;
  for (auto _ : state) {
    std::memcpy(c.ReadTarget(), stream.data(), stream.size());
    c.Feed(static_cast<int32_t>(stream.size()), [&](const uint8_t* m, int32_t len) {
      benchmark::DoNotOptimize(m);
      messages += len > 0;
    });
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
  state.counters["msgs/read"] = static_cast<double>(messages) / static_cast<double>(state.iterations());
}

void BM_CutLinear(benchmark::State& state) { Cut<StreamCutter>(state); }
void BM_CutQuadratic(benchmark::State& state) { Cut<reference::QuadraticCutter>(state); }
// 4: pings; 25: position sends; 29: position updates.
BENCHMARK(BM_CutLinear)->Arg(4)->Arg(25)->Arg(29);
BENCHMARK(BM_CutQuadratic)->Arg(4)->Arg(25)->Arg(29);

// What the reader does with one read (cut, queue every message) and what the main thread does
// once per frame to take them; the per-message figure is the one the reader's cost is judged by.
void BM_CutAndQueue(benchmark::State& state) {
  testpeer::Bytes stream = OneRead(static_cast<int>(state.range(0)));
  Link link(Link::Hooks{}, StreamCutter::kDefaultRate);
  int64_t messages = 0;
  for (auto _ : state) {
    std::memcpy(link.ReadTarget(), stream.data(), stream.size());
    link.Deliver(static_cast<int32_t>(stream.size()));
    const Link::Batch& b = link.Take();
    benchmark::DoNotOptimize(b.messages[0].data());
    messages += static_cast<int64_t>(b.messages.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
  state.counters["msgs/read"] = static_cast<double>(messages) / static_cast<double>(state.iterations());
  state.counters["ns/msg"] = benchmark::Counter(static_cast<double>(messages),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CutAndQueue)->Arg(4)->Arg(25)->Arg(29);

// One frame's work on a link (poll the connect, send a position report, take the messages),
// timed frame by frame: the longest frame is the figure, since a link that waited on the network
// would show as one frame of seconds. Against a server whose backlog is full (the connect never
// completes; a new one starts when the time-out ends it) or one that never reads (the sends pile
// up until the queue is full; then the link is opened again).
template <class Server>
void LinkFrames(benchmark::State& state, Server& server) {
  Link link(Link::Hooks{}, StreamCutter::kDefaultRate);
  testpeer::Bytes pos = testpeer::Encode(gamemsg::SendPos{12.5f, 1.0f, -40.25f, 93.0f, -10.0f, 5});
  double longest = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Link::OpenState st = link.PollOpen(nullptr);
    if (st == Link::OpenState::Idle || st == Link::OpenState::Failed || !link.Writable())
      link.BeginOpen("127.0.0.1", server.port(), 2000);
    link.Send(pos, nullptr);
    benchmark::DoNotOptimize(link.Take().messages.size());
    longest = std::max(longest, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["longest_us"] = longest;
}

void BM_LinkFrameWhileConnectNeverCompletes(benchmark::State& state) {
  testpeer::FullBacklog server;
  LinkFrames(state, server);
}
BENCHMARK(BM_LinkFrameWhileConnectNeverCompletes)->MinTime(3.0);

void BM_LinkFrameWhileServerNeverReads(benchmark::State& state) {
  testpeer::Listener server;
  LinkFrames(state, server);
}
BENCHMARK(BM_LinkFrameWhileServerNeverReads)->MinTime(3.0);

}  // namespace
