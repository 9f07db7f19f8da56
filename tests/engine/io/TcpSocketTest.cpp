// TcpSocket over real loopback connections: connects started and polled, time-outs, reads on the
// completion thread, writes that queue instead of waiting, peer close and the guarantee that
// Close() ends every callback.
#include "engine/io/TcpSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/support/LoopbackPeer.h"

using engine::TcpSocket;
using testpeer::Bytes;
using Kind = TcpSocket::ReadEvent::Kind;
using namespace std::chrono_literals;

namespace {

// Starts a connect and polls it to its end, as an owner's frames would; the socket, or null with
// the reason in ERROR.
std::shared_ptr<TcpSocket> Connect(const std::string& host, int port, int timeoutMs, std::string* error = nullptr) {
  auto c = TcpSocket::StartConnect(host, port, timeoutMs);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs) + 3s;
  while (c->Poll() == TcpSocket::Connecting::State::Pending && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(1ms);
  if (c->Poll() == TcpSocket::Connecting::State::Connected) return c->Take();
  if (error) *error = c->Error();
  return nullptr;
}

// Writes chunks of a numbered byte pattern to S, which nobody reads, until part of one waits in
// the socket's own queue; the bytes written.
Bytes FillUntilQueued(TcpSocket& s) {
  Bytes all;
  Bytes chunk(64 * 1024);
  for (int i = 0; i < 1024 && s.QueuedBytes() == 0; ++i) {
    for (size_t k = 0; k < chunk.size(); ++k) chunk[k] = static_cast<uint8_t>((all.size() + k) * 7 / 5);
    std::string err;
    EXPECT_TRUE(s.Write(chunk, &err)) << err;
    all.insert(all.end(), chunk.begin(), chunk.end());
  }
  return all;
}

// Collects read events of one socket and keeps reading until told otherwise.
struct Reader {
  // Guards data, kinds and threads, which the completion thread fills while the test thread waits
  // on them.
  std::mutex m;
  std::condition_variable cv;
  Bytes data;
  std::vector<Kind> kinds;
  std::vector<std::thread::id> threads;
  // At 64 bytes, a message of 200 needs at least four reads. The callback keeps a pointer to this
  // Reader, so the Reader has to live until the stream has ended or the socket is closed.
  uint8_t buf[64];
  std::shared_ptr<TcpSocket> sock;

  void Start(std::shared_ptr<TcpSocket> s) {
    sock = std::move(s);
    Next();
  }
  void Next() {
    // One read is pending at a time, because they all share buf: the next is asked for after the
    // bytes have been copied out. An event other than Data ends the chain.
    sock->AsyncRead(buf, sizeof buf, [this](const TcpSocket::ReadEvent& ev) {
      std::lock_guard lk(m);
      kinds.push_back(ev.kind);
      threads.push_back(std::this_thread::get_id());
      if (ev.kind == Kind::Data) {
        data.insert(data.end(), buf, buf + ev.bytes);
        // The lock is held here and the mutex is not recursive, so this relies on AsyncRead not
        // running the callback inside the call.
        Next();
      }
      cv.notify_all();
    });
  }
  template <typename P>
  bool WaitFor(P pred) {
    // The predicate runs with the lock held and may read the fields directly. The result is false
    // if it does not hold within 3 seconds.
    std::unique_lock lk(m);
    return cv.wait_for(lk, 3s, pred);
  }
};

TEST(TcpSocket, ConnectsWithNoDelayWritesAndReadsOnTheCompletionThread) {
  testpeer::Listener listener;
  std::string err;
  auto a = Connect("127.0.0.1", listener.port(), 2000, &err);
  ASSERT_TRUE(a) << err;
  auto b = Connect("localhost", listener.port(), 2000, &err);
  ASSERT_TRUE(b) << err;
  testpeer::Conn pa = listener.Accept(), pb = listener.Accept();
  ASSERT_TRUE(pa.ok() && pb.ok());
  EXPECT_TRUE(a->Connected());
  EXPECT_TRUE(a->NoDelay());

  Bytes msg{245, 101, 4, 0};
  ASSERT_TRUE(a->Write(msg, &err)) << err;
  EXPECT_EQ(pa.Recv(4), msg);

  Reader ra, rb;
  ra.Start(a);
  rb.Start(b);
  Bytes big(200);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(pa.Send(big));
  ASSERT_TRUE(pb.Send({1, 2, 3}));
  ASSERT_TRUE(ra.WaitFor([&] { return ra.data.size() == big.size(); }));
  ASSERT_TRUE(rb.WaitFor([&] { return rb.data.size() == 3; }));
  EXPECT_EQ(ra.data, big) << "reads of 64 bytes reassemble to the bytes sent";
  std::lock_guard la(ra.m), lb(rb.m);
  EXPECT_NE(ra.threads[0], std::this_thread::get_id());
  EXPECT_EQ(ra.threads[0], rb.threads[0]) << "one completion thread serves every socket";
  a->Close();
  b->Close();
}

TEST(TcpSocket, RefusedConnectFailsAtOnce) {
  int port = testpeer::RefusingPort();
  std::string err;
  auto t0 = std::chrono::steady_clock::now();
  auto s = Connect("127.0.0.1", port, 2000, &err);
  EXPECT_FALSE(s);
  EXPECT_FALSE(err.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1500ms);
}

// A connect that the peer never completes is pending, without holding the caller, until its
// time-out, and then fails.
TEST(TcpSocket, ConnectToAFullBacklogIsPendingThenTimesOut) {
  testpeer::FullBacklog full;
  auto t0 = std::chrono::steady_clock::now();
  auto c = TcpSocket::StartConnect("127.0.0.1", full.port(), 300);
  EXPECT_EQ(c->Poll(), TcpSocket::Connecting::State::Pending);
  int polls = 0;
  while (c->Poll() == TcpSocket::Connecting::State::Pending && std::chrono::steady_clock::now() - t0 < 3s) {
    ++polls;
    std::this_thread::sleep_for(1ms);
  }
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(c->Poll(), TcpSocket::Connecting::State::Failed);
  EXPECT_EQ(c->Error(), "connection timed out");
  EXPECT_EQ(c->Take(), nullptr);
  EXPECT_GE(took, 290ms);
  EXPECT_LT(took, 1500ms);
  EXPECT_GT(polls, 50) << "the caller kept running while the connect was pending";
}

// An owner that gives up on a connect (a match left while connecting) drops it: a connection that
// came about and was never taken is closed, not leaked.
TEST(TcpSocket, AbandonedConnectClosesAConnectionNobodyTook) {
  testpeer::Listener listener;
  auto c = TcpSocket::StartConnect("127.0.0.1", listener.port(), 2000);
  testpeer::Conn peer = listener.Accept();
  ASSERT_TRUE(peer.ok());
  for (int i = 0; i < 2000 && c->Poll() == TcpSocket::Connecting::State::Pending; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(c->Poll(), TcpSocket::Connecting::State::Connected);
  c.reset();
  EXPECT_TRUE(peer.SeesClose());
}

TEST(TcpSocket, PortOutsideTheRangeFails) {
  std::string err;
  EXPECT_FALSE(Connect("127.0.0.1", 70000, 500, &err));
  EXPECT_EQ(err, "invalid port 70000");
  EXPECT_FALSE(Connect("127.0.0.1", 0, 500, &err));
}

TEST(TcpSocket, PeerCloseIsReportedOnceAndWritesThenFail) {
  testpeer::Listener listener;
  auto s = Connect("127.0.0.1", listener.port(), 2000);
  ASSERT_TRUE(s);
  testpeer::Conn peer = listener.Accept();
  Reader r;
  r.Start(s);
  peer.Send({7});
  peer.Close();
  ASSERT_TRUE(r.WaitFor([&] { return !r.kinds.empty() && r.kinds.back() != Kind::Data; }));
  {
    std::lock_guard lk(r.m);
    EXPECT_EQ(r.kinds, (std::vector<Kind>{Kind::Data, Kind::Closed}));
    EXPECT_EQ(r.data, Bytes{7});
  }
  EXPECT_TRUE(s->Connected()) << "an end of stream alone does not change the state";
  // The first write after the peer's close may still be accepted by the kernel; a later one fails.
  std::string err;
  bool failed = false;
  for (int i = 0; i < 50 && !failed; ++i) {
    failed = !s->Write(Bytes(16, 1), &err);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(failed);
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(s->Connected());
}

// A peer that vanishes without closing is found by keep-alive probes; the system must report the
// options as set, or a dead game server would hold the client until the player gives up.
TEST(TcpSocket, ConnectionsProbeAVanishedPeerWithinThirtySeconds) {
  testpeer::Listener listener;
  auto s = Connect("127.0.0.1", listener.port(), 2000);
  ASSERT_TRUE(s);
  TcpSocket::KeepAlive k = s->KeepAliveSettings();
  EXPECT_TRUE(k.enabled);
  EXPECT_EQ(k.idleS, 10);
  EXPECT_EQ(k.intervalS, 5);
  EXPECT_EQ(k.probes, 4);
  EXPECT_EQ(k.userTimeoutMs, 30000) << "unacknowledged data ends the connection as fast";
  EXPECT_LE(k.idleS + k.intervalS * k.probes, 30);
  s->Close();
}

// A peer that stops reading fills the system's buffers; later writes return at once and queue,
// and once the peer reads again every byte arrives, in the order written.
TEST(TcpSocket, WritesToAPeerThatStopsReadingQueueAndDrainInOrder) {
  testpeer::Listener listener;
  auto s = Connect("127.0.0.1", listener.port(), 2000);
  ASSERT_TRUE(s);
  testpeer::Conn peer = listener.Accept();
  ASSERT_TRUE(peer.ok());
  Bytes sent = FillUntilQueued(*s);
  ASSERT_GT(s->QueuedBytes(), 0u) << "the system took " << sent.size() << " bytes without a queue";
  Bytes tail{1, 2, 3};
  ASSERT_TRUE(s->Write(tail));
  sent.insert(sent.end(), tail.begin(), tail.end());
  EXPECT_FALSE(s->WriteFailed());
  Bytes got = peer.Recv(sent.size(), 10000);
  ASSERT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent) << "the queued bytes went out after the ones the system had taken";
  EXPECT_EQ(s->QueuedBytes(), 0u);
  EXPECT_TRUE(s->Connected());
  s->Close();
}

// The queue is bounded, and queued bytes that find no room for the write time-out end the
// connection: either way the socket reports the failure instead of holding the caller.
TEST(TcpSocket, AFullOrStalledQueueFailsTheConnection) {
  struct Case {
    const char* name;
    bool writeOn;  // keep writing (fills the queue) or stop once bytes are queued (stalls it)
    const char* error;
  };
  for (const Case& c : {Case{"full", true, "send queue full"}, Case{"stalled", false, "write timed out"}}) {
    testpeer::Listener listener;
    auto s = Connect("127.0.0.1", listener.port(), 2000);
    ASSERT_TRUE(s) << c.name;
    testpeer::Conn peer = listener.Accept();
    s->SetWriteTimeout(300);
    FillUntilQueued(*s);
    ASSERT_GT(s->QueuedBytes(), 0u) << c.name;
    std::string err;
    bool failed = false;
    auto t0 = std::chrono::steady_clock::now();
    while (!failed && std::chrono::steady_clock::now() - t0 < 5s) {
      if (c.writeOn)
        failed = !s->Write(Bytes(16 * 1024, 5), &err);
      else
        failed = s->WriteFailed(&err);
      if (!c.writeOn) std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(failed) << c.name;
    EXPECT_EQ(err, c.error) << c.name;
    EXPECT_LE(s->QueuedBytes(), TcpSocket::kMaxQueuedBytes) << c.name;
    EXPECT_FALSE(s->Connected()) << c.name;
    EXPECT_TRUE(s->WriteFailed()) << c.name;
    EXPECT_FALSE(s->Write(Bytes{1})) << c.name << ": a failed stream takes no more";
    if (!c.writeOn) {
      EXPECT_GE(std::chrono::steady_clock::now() - t0, 250ms) << c.name;
    }
    s->Close();
  }
}

TEST(TcpSocket, CloseWaitsForARunningCallbackAndSilencesPendingReads) {
  testpeer::Listener listener;
  auto s = Connect("127.0.0.1", listener.port(), 2000);
  ASSERT_TRUE(s);
  testpeer::Conn peer = listener.Accept();
  std::atomic<bool> inside{false}, finished{false};
  std::atomic<int> calls{0};
  uint8_t buf[16];
  s->AsyncRead(buf, sizeof buf, [&](const TcpSocket::ReadEvent&) {
    ++calls;
    inside = true;
    std::this_thread::sleep_for(200ms);
    finished = true;
    s->AsyncRead(buf, sizeof buf, [&](const TcpSocket::ReadEvent&) { ++calls; });
  });
  peer.Send({1});
  for (int i = 0; i < 300 && !inside; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(inside);
  s->Close();
  EXPECT_TRUE(finished) << "Close() returned while the callback was still running";
  peer.Send({2});
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls, 1) << "no callback after Close()";
  EXPECT_FALSE(s->Connected());
  EXPECT_FALSE(s->Write(Bytes{1}));
  EXPECT_TRUE(peer.SeesClose());
  s->Close();  // twice is harmless
}

TEST(TcpSocket, CloseFromInsideTheCallbackDoesNotDeadlock) {
  testpeer::Listener listener;
  auto s = Connect("127.0.0.1", listener.port(), 2000);
  ASSERT_TRUE(s);
  testpeer::Conn peer = listener.Accept();
  std::atomic<bool> done{false};
  uint8_t buf[16];
  s->AsyncRead(buf, sizeof buf, [&](const TcpSocket::ReadEvent&) {
    EXPECT_TRUE(TcpSocket::OnIoThread());
    s->Close();
    done = true;
  });
  peer.Send({1});
  for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(done);
  EXPECT_TRUE(peer.SeesClose());
}

}  // namespace
