/*
 * Checks who receives a log line: listeners, a plain file, the kept log with its rotation, and the
 * buffer of recent lines. The log is state of the whole process, so each test silences it at the
 * start, lifts the silence again and removes the listeners it added. File names carry the process
 * id, which keeps test programs running at the same time apart.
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

// A file that cannot be opened gives an empty string, so the comparison fails and nothing is
// thrown.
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
  const fs::path path = fs::temp_directory_path() / ("log_quiet_" + std::to_string(::getpid()) + ".txt");
  fs::remove(path);
  std::vector<std::string> heard;
  engine::log::SetQuiet(true);
  EXPECT_TRUE(engine::log::Discarding());
  engine::Log("dropped {}", 0);

  int id = engine::log::AddListener([&heard](std::string_view l) { heard.emplace_back(l); });
  EXPECT_FALSE(engine::log::Discarding());
  // The line break is part of the message and must arrive as visible escapes, so that one call
  // cannot pass for two lines.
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
  // Only the line logged while the file was open is there; the file adds the line end itself.
  EXPECT_EQ(Contents(path), "filed 3\n");
  fs::remove(path);
}

// The kept log: each line with its time and level, escaped as everywhere; past its size the file
// moves to .1 (and .1 to .2), at most KEEP old files, and a new one starts.
TEST(Log, TheKeptLogHasTimesAndLevelsAndIsRotatedBySize) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("log_kept_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path path = dir / "state" / "voltrane.log";
  engine::log::SetQuiet(true);
  // The directory "state" does not exist yet, so opening has to create it. The limit is 300 bytes
  // with two old files.
  ASSERT_TRUE(engine::log::OpenKept(path.string(), 300, 2));
  engine::Log("first {}", 1);
  engine::LogWarning("a warning\x1b[2J");
  engine::LogError("an error");
  const std::string text = Contents(path);
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u) << text;
  // "2027-01-05 05:20:53.123 INFO  first 1"
  for (const auto& l : lines) {
    ASSERT_GT(l.size(), 30u);
    EXPECT_EQ(l[4], '-');
    EXPECT_EQ(l[10], ' ');
    EXPECT_EQ(l[19], '.');
  }
  // The time stamp takes 23 characters: 10 for the date, a space, and 12 for the time with
  // milliseconds. Levels are padded to five.
  EXPECT_EQ(lines[0].substr(23), " INFO  first 1");
  EXPECT_EQ(lines[1].substr(23), " WARN  a warning\\x1b[2J");
  EXPECT_EQ(lines[2].substr(23), " ERROR an error");

  // Each of these lines takes 51 bytes with its line end, about 2040 in all. That is more than
  // three files of 300 hold, so the oldest must be dropped.
  for (int i = 0; i < 40; ++i) engine::Log("line {:02} of the flood", i);
  engine::log::CloseKept();
  engine::log::SetQuiet(false);
  EXPECT_TRUE(fs::exists(path.string() + ".1"));
  EXPECT_TRUE(fs::exists(path.string() + ".2"));
  EXPECT_FALSE(fs::exists(path.string() + ".3")) << "two old files are kept";
  // The extra 60 bytes leave room for the one line that crosses the limit.
  for (const char* f : {"", ".1", ".2"}) EXPECT_LE(fs::file_size(path.string() + f), 300u + 60u) << f;
  EXPECT_NE(Contents(path.string() + ".1").find("of the flood"), std::string::npos);
  EXPECT_NE(Contents(path).find("line 39 of the flood"), std::string::npos) << "the newest lines are in the file itself";
  fs::remove_all(dir);
}

// The last lines for a crash report, oldest first, whatever has been written before.
TEST(Log, TheLastLinesAreKeptForACrashReport) {
  engine::log::SetQuiet(true);
  // A listener that does nothing keeps the silenced log from discarding its lines.
  int id = engine::log::AddListener([](std::string_view) {});
  for (int i = 0; i < 100; ++i) engine::Log("recent {}", i);
  engine::Log("{}", std::string(1000, 'x'));
  engine::log::RemoveListener(id);
  engine::log::SetQuiet(false);
  // Room for 64 lines of 256 bytes. Of the 101 lines logged, the last 64 are "recent 37" to
  // "recent 99", which is 63, and the long one.
  char out[64 * 256];
  const std::string recent(out, engine::log::CopyRecent(out, sizeof out));
  std::istringstream in(recent);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 64u);
  EXPECT_EQ(lines.front(), "recent 37");
  EXPECT_EQ(lines[62], "recent 99");
  EXPECT_EQ(lines.back(), std::string(239, 'x')) << "a long line is cut";
  char small[20];
  EXPECT_LT(engine::log::CopyRecent(small, sizeof small), sizeof small) << "never past the buffer";
}
