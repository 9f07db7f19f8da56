/*
 * Checks HttpRequest against a small server on the local machine. Get creates a request, repeated
 * calls of Poll carry it forward, and once Poll returns true the status, the error and the body
 * can be read. The tests cover a full download, the ways in which one can fail, the size limit and
 * a bad CA file.
 */
#include "engine/io/Http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/HttpPeer.h"

using namespace engine;
using testing_support::ClosedPort;
using testing_support::HttpPeer;

namespace {

// Polls like the frame loop does, until done or 10 s pass.
bool PollUntilDone(HttpRequest& r, int* polls = nullptr) {
  // The deadline turns a request that never ends into a failed test instead of a hung run.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int n = 0;
  while (!r.Poll()) {
    ++n;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Written on success alone, and counts the polls that returned false, not the last one.
  if (polls) *polls = n;
  return true;
}

}  // namespace

TEST(Http, GetsABodyWithoutBlocking) {
  HttpPeer peer;
  std::vector<uint8_t> body(300000);
  // The pattern runs through all 256 byte values before it repeats, so lost or misplaced data
  // shows up in the comparison.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7);
  peer.Set("/data/a.webp", body);
  auto r = HttpRequest::Get(peer.base() + "/data/a.webp");
  auto t0 = std::chrono::steady_clock::now();
  bool first = r->Poll();
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_FALSE(first);  // the first poll only starts the transfer
  EXPECT_LT(took, std::chrono::milliseconds(500));
  ASSERT_TRUE(PollUntilDone(*r));
  EXPECT_TRUE(r->ok()) << r->error();
  EXPECT_EQ(r->status(), 200);
  EXPECT_EQ(r->TakeBody(), body);
  EXPECT_EQ(peer.requests(), std::vector<std::string>{"/data/a.webp"});
}

// Every way a download can fail ends the request with an error and no body.
TEST(Http, FailuresEndWithAnError) {
  HttpPeer peer;
  peer.Set("/cut", std::vector<uint8_t>(10000, 1), HttpPeer::Mode::Truncate);
  peer.Set("/hangup", {}, HttpPeer::Mode::Hangup);
  struct Case {
    std::string what, url;
    long status;
  } cases[] = {
      {"404", peer.base() + "/missing", 404},
      {"truncated body", peer.base() + "/cut", 200},
      {"closed without answer", peer.base() + "/hangup", 0},
      {"refused connection", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", 0},
      {"scheme not allowed", "ftp://127.0.0.1/x", 0},
  };
  // The status alone does not tell success: the truncated body keeps its 200 and still fails.
  // Where no response arrived the status is 0.
  for (const Case& c : cases) {
    auto r = HttpRequest::Get(c.url);
    ASSERT_TRUE(PollUntilDone(*r)) << c.what;
    EXPECT_FALSE(r->ok()) << c.what;
    EXPECT_FALSE(r->error().empty()) << c.what;
    EXPECT_EQ(r->status(), c.status) << c.what;
    EXPECT_TRUE(r->TakeBody().empty()) << c.what;
  }
}

TEST(Http, BodyOverTheLimitIsDropped) {
  HttpPeer peer;
  peer.Set("/big", std::vector<uint8_t>(50000, 2));
  HttpOptions o;
  o.maxBytes = 1000;
  auto r = HttpRequest::Get(peer.base() + "/big", o);
  ASSERT_TRUE(PollUntilDone(*r));
  EXPECT_FALSE(r->ok());
}

TEST(Http, AnUnreadableCaFileFailsTheRequest) {
  HttpOptions o;
  o.caFile = "/nonexistent/ca.pem";
  auto r = HttpRequest::Get("https://127.0.0.1:1/x", o);
  // Already done without a single Poll, so the CA file is checked when the request is made.
  EXPECT_TRUE(r->done());
  EXPECT_NE(r->error().find("CA file"), std::string::npos);
}
