/*
 * Takes the process-wide log through silence with a listener, silence with a file, and no silence,
 * asking at each step whether lines are being discarded. The number in each message tells the
 * lines apart, so the final look at the listener's and the file's contents shows which got
 * through.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Contents(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// A silenced log skips its lines only while nothing else takes them: a listener or a file added,
// or the silence lifted, gets every later line (formatted and escaped) again.
TEST(Log, AQuietLogStillFeedsItsListenersAndItsFile) {
  namespace fs = std::filesystem;
  // The process id keeps test runs side by side from sharing a file.
  const fs::path path = fs::temp_directory_path() / ("log_quiet_" + std::to_string(::getpid()) + ".txt");
  fs::remove(path);
  std::vector<std::string> heard;
  engine::log::SetQuiet(true);
  EXPECT_TRUE(engine::log::Discarding());
  engine::Log("dropped {}", 0);

  int id = engine::log::AddListener([&heard](std::string_view l) { heard.emplace_back(l); });
  EXPECT_FALSE(engine::log::Discarding());
  engine::Log("heard {}\r\n", 1);
  engine::log::RemoveListener(id);
  EXPECT_TRUE(engine::log::Discarding());
  engine::Log("dropped {}", 2);

  ASSERT_TRUE(engine::log::OpenFile(path.string()));
  EXPECT_FALSE(engine::log::Discarding());
  engine::Log("filed {}", 3);
  engine::log::CloseFile();
  EXPECT_TRUE(engine::log::Discarding());
  engine::Log("dropped {}", 4);

  engine::log::SetQuiet(false);
  EXPECT_FALSE(engine::log::Discarding());
  id = engine::log::AddListener([&heard](std::string_view l) { heard.emplace_back(l); });
  engine::log::RemoveListener(id);
  EXPECT_FALSE(engine::log::Discarding()) << "stdout still takes the lines";

  EXPECT_EQ(heard, std::vector<std::string>{"heard 1\\r\\n"});
  EXPECT_EQ(Contents(path), "filed 3\n");
  fs::remove(path);
}
