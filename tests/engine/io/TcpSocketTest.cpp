// TcpSocket over real loopback connections: connect, time-outs, reads on the completion thread,
// writes, peer close and the guarantee that Close() ends every callback.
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
  auto a = TcpSocket::Connect("127.0.0.1", listener.port(), 2000, &err);
  ASSERT_TRUE(a) << err;
  auto b = TcpSocket::Connect("localhost", listener.port(), 2000, &err);
  ASSERT_TRUE(b) << err;
  // The connections were made one after the other and are accepted in that order, so pa is the far
  // end of a and pb that of b.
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
  auto s = TcpSocket::Connect("127.0.0.1", port, 2000, &err);
  EXPECT_FALSE(s);
  EXPECT_FALSE(err.empty());
  // The bound lies below the connect time-out of 2000 ms, so a refusal that was merely waited out
  // would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1500ms);
}

TEST(TcpSocket, ConnectToAFullBacklogTimesOut) {
  testpeer::FullBacklog full;
  std::string err;
  auto t0 = std::chrono::steady_clock::now();
  auto s = TcpSocket::Connect("127.0.0.1", full.port(), 300, &err);
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_FALSE(s);
  EXPECT_EQ(err, "connection timed out");
  // Slightly under the 300 ms asked for, to leave room for rounding in the timers.
  EXPECT_GE(took, 290ms);
  EXPECT_LT(took, 1500ms);
}

TEST(TcpSocket, PortOutsideTheRangeFails) {
  std::string err;
  // The largest port is 65535. Cut to 16 bits, 70000 would become 4464, a valid port, so the range
  // has to be checked before any conversion.
  EXPECT_FALSE(TcpSocket::Connect("127.0.0.1", 70000, 500, &err));
  EXPECT_EQ(err, "invalid port 70000");
  EXPECT_FALSE(TcpSocket::Connect("127.0.0.1", 0, 500, &err));
}

TEST(TcpSocket, PeerCloseIsReportedOnceAndWritesThenFail) {
  testpeer::Listener listener;
  auto s = TcpSocket::Connect("127.0.0.1", listener.port(), 2000);
  ASSERT_TRUE(s);
  testpeer::Conn peer = listener.Accept();
  Reader r;
  r.Start(s);
  peer.Send({7});
  peer.Close();
  ASSERT_TRUE(r.WaitFor([&] { return !r.kinds.empty() && r.kinds.back() != Kind::Data; }));
  {
    std::lock_guard lk(r.m);
    // The byte sent before the close arrives first, and the end of stream follows it once, since
    // Reader asks for no read after it.
    EXPECT_EQ(r.kinds, (std::vector<Kind>{Kind::Data, Kind::Closed}));
    EXPECT_EQ(r.data, Bytes{7});
  }
  EXPECT_TRUE(s->Connected()) << "an end of stream alone does not change the state";
  // The first write after the peer's close may still be accepted by the kernel; a later one fails.
  std::string err;
  bool failed = false;
  // Up to 50 writes, 10 ms apart, leave about half a second for the failure to reach this side.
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
  auto s = TcpSocket::Connect("127.0.0.1", listener.port(), 2000);
  ASSERT_TRUE(s);
  TcpSocket::KeepAlive k = s->KeepAliveSettings();
  EXPECT_TRUE(k.enabled);
  EXPECT_EQ(k.idleS, 10);
  EXPECT_EQ(k.intervalS, 5);
  EXPECT_EQ(k.probes, 4);
  EXPECT_EQ(k.userTimeoutMs, 30000) << "unacknowledged data ends the connection as fast";
  // The first probe goes out after 10 s of silence, and four unanswered ones 5 s apart give 10 + 5
  // * 4 = 30 s.
  EXPECT_LE(k.idleS + k.intervalS * k.probes, 30);
  s->Close();
}

// A peer that stops reading fills the buffers; the write gives up at its deadline instead of
// holding the caller, and the connection counts as failed.
TEST(TcpSocket, WriteToAPeerThatStopsReadingTimesOut) {
  testpeer::Listener listener;
  auto s = TcpSocket::Connect("127.0.0.1", listener.port(), 2000);
  ASSERT_TRUE(s);
  testpeer::Conn peer = listener.Accept();
  ASSERT_TRUE(peer.ok());
  s->SetWriteTimeout(300);
  std::string err;
  auto t0 = std::chrono::steady_clock::now();
  // 64 MiB is meant to exceed what the socket buffers on both sides take up. A small write would
  // fit into them and succeed although the peer reads nothing.
  bool ok = s->Write(Bytes(64u << 20, 9), &err);
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, "write timed out");
  EXPECT_GE(took, 290ms);
  EXPECT_LT(took, 2000ms);
  // Part of the data may already be on its way, so the stream cannot be taken up again at a known
  // point.
  EXPECT_FALSE(s->Connected());
  s->Close();
}

TEST(TcpSocket, CloseWaitsForARunningCallbackAndSilencesPendingReads) {
  testpeer::Listener listener;
  auto s = TcpSocket::Connect("127.0.0.1", listener.port(), 2000);
  ASSERT_TRUE(s);
  testpeer::Conn peer = listener.Accept();
  // Set on the completion thread and read on this one, hence atomic.
  std::atomic<bool> inside{false}, finished{false};
  std::atomic<int> calls{0};
  uint8_t buf[16];
  s->AsyncRead(buf, sizeof buf, [&](const TcpSocket::ReadEvent&) {
    ++calls;
    inside = true;
    // Keeps the callback running long enough for Close() to be called in the middle of it.
    std::this_thread::sleep_for(200ms);
    finished = true;
    // This read is asked for while Close() is already waiting. It must never report, even though
    // the peer sends another byte afterwards.
    s->AsyncRead(buf, sizeof buf, [&](const TcpSocket::ReadEvent&) { ++calls; });
  });
  peer.Send({1});
  for (int i = 0; i < 300 && !inside; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(inside);
  s->Close();
  EXPECT_TRUE(finished) << "Close() returned while the callback was still running";
  peer.Send({2});
  // Gives a read that was wrongly left pending time to fire before the calls are counted.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls, 1) << "no callback after Close()";
  EXPECT_FALSE(s->Connected());
  EXPECT_FALSE(s->Write(Bytes{1}));
  EXPECT_TRUE(peer.SeesClose());
  s->Close();  // twice is harmless
}

TEST(TcpSocket, CloseFromInsideTheCallbackDoesNotDeadlock) {
  testpeer::Listener listener;
  auto s = TcpSocket::Connect("127.0.0.1", listener.port(), 2000);
  ASSERT_TRUE(s);
  testpeer::Conn peer = listener.Accept();
  std::atomic<bool> done{false};
  uint8_t buf[16];
  s->AsyncRead(buf, sizeof buf, [&](const TcpSocket::ReadEvent&) {
    EXPECT_TRUE(TcpSocket::OnIoThread());
    // Close() otherwise waits for a running callback, and here that callback is its own caller: it
    // would wait for itself. On this thread it has to return without waiting.
    s->Close();
    done = true;
  });
  peer.Send({1});
  for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(5ms);
  // The flag is set after Close(), so it shows that the call came back.
  EXPECT_TRUE(done);
  EXPECT_TRUE(peer.SeesClose());
}

}  // namespace
