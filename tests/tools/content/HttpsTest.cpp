// Downloads over HTTPS from the devserver's content host: the certificate is verified, so the
// devserver's own certificate must be trusted through content.cafile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/io/Http.h"
#include "tools/devserver/Devserver.h"

namespace {

// Drives a request by polling it every 2 ms and gives up after 15 seconds, so a stuck download
// fails the test instead of hanging it. The test below runs a devserver on a second thread and
// fetches the same URL twice through this helper, first with default options and then with the
// server's certificate as CA file. True means only that the request ended, so the caller still has
// to ask ok().
bool PollUntilDone(engine::HttpRequest& r) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!r.Poll()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

TEST(ContentHttps, TheDevserverCertificateMustBeTrustedExplicitly) {
  std::filesystem::path data = std::filesystem::temp_directory_path() / ("https_test_" + std::to_string(::getpid()));
  devserver::Options o;
  // Port 0 asks for free ports; the one really used is read from contentPort() after Start.
  o.masterPort = o.gamePort = o.contentPort = o.contentHttpPort = 0;
  o.bots = false;
  o.contentDir = std::string(VOLTRANE_BIN_DIR) + "/../content/data";
  o.dataDir = data.string();
  devserver::Devserver server(o);
  std::string err;
  ASSERT_TRUE(server.Start(&err)) << err;
  std::thread run([&] { server.Run(); });
  std::string url = "https://127.0.0.1:" + std::to_string(server.contentPort()) + "/vtweb/android/data/weapon_ak47_0.webp";

  auto untrusted = engine::HttpRequest::Get(url);
  ASSERT_TRUE(PollUntilDone(*untrusted));
  EXPECT_FALSE(untrusted->ok()) << "a self-signed certificate must not be accepted by default";

  engine::HttpOptions trust;
  trust.caFile = server.certFile();
  auto trusted = engine::HttpRequest::Get(url, trust);
  ASSERT_TRUE(PollUntilDone(*trusted));
  EXPECT_TRUE(trusted->ok()) << trusted->error();
  EXPECT_GT(trusted->TakeBody().size(), 1000u);

  // Stop must come before join, which waits for Run to return.
  server.Stop();
  run.join();
  std::filesystem::remove_all(data);
}
