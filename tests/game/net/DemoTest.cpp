// Demo files: what the recorder writes, how a reader takes whole, damaged, cut and later files.
#include "game/net/Demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/net/GameProtocol.h"
#include "tests/support/NetPeer.h"

namespace fs = std::filesystem;
using testpeer::Bytes;
using testpeer::Encode;

namespace {

// Each test gets a folder named after the process id, so test processes running at once do not
// share files, and a log listener that gathers lines for counting. The Recorder is used through
// static calls, so its state outlives a test: TearDown arms it with an empty path and stops it
// before the folder is deleted. The listener holds a pointer to this fixture and has to be removed
// before the fixture is destroyed.
struct DemoFiles : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("vt-demo-" + std::to_string(::getpid()));
  std::vector<std::string> lines;
  int listener = 0;
  void SetUp() override {
    fs::create_directories(dir);
    listener = engine::log::AddListener([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    engine::log::RemoveListener(listener);
    demo::Recorder::Arm("");
    demo::Recorder::Stop("test");
    fs::remove_all(dir);
  }
  // Counts lines, not occurrences: a line holding the part twice adds one.
  size_t LinesWith(const std::string& part) const {
    size_t n = 0;
    for (const std::string& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }
};

// Local player 3, mode 1, map6: the same values the tests expect in the recorded header, which is
// how they see that the header is filled from this message.
Bytes Auth() { return Encode(gamemsg::RecvAuth{3, 1, "map6"}); }

// A whole file of two records, and where its second record starts.
Bytes TwoRecords(size_t* second = nullptr) {
  Bytes f = demo::EncodeHeader({demo::kFormatVersion, "1.2.3", "map6", 1, 3});
  Bytes a = demo::EncodeRecord(0, demo::Source::Server, Auth());
  f.insert(f.end(), a.begin(), a.end());
  if (second) *second = f.size();
  Bytes b = demo::EncodeRecord(40, demo::Source::OwnPosition, Encode(gamemsg::SendPos{1, 2, 3, 4, 5, 6}));
  f.insert(f.end(), b.begin(), b.end());
  return f;
}

// Hands back the file even when parsing reports an error. An empty error means the header was
// accepted; a bad record is told apart by the file's cut text, with the error still empty.
demo::File Parsed(Bytes bytes, std::string* error) {
  demo::File f;
  f.bytes = std::move(bytes);
  *error = demo::Parse(f);
  return f;
}

}  // namespace

TEST_F(DemoFiles, TheRecordingStartsWithTheAuthenticationAnswerAndKeepsEveryMessageInOrder) {
  const fs::path file = dir / "a.vtdemo";
  demo::Recorder::Arm(file.string());
  const Bytes before = Encode(gamemsg::RecvUltimate{5});
  // Both kinds of message are offered before the authentication answer, so the count of three
  // records below also proves that neither was kept.
  demo::Recorder::OnReceived(before);  // no match yet: not recorded
  demo::Recorder::OnOwnPosition(Encode(gamemsg::SendPos{9, 9, 9, 0, 0, 0}));
  EXPECT_FALSE(demo::Recorder::Recording());
  const Bytes chat = Encode(gamemsg::RecvChat{1, 0, "gg"});
  const Bytes pos = Encode(gamemsg::SendPos{1.5f, 0.25f, -3, 10, 90, 4});
  demo::Recorder::OnReceived(Auth());
  EXPECT_TRUE(demo::Recorder::Recording());
  EXPECT_FALSE(demo::Recorder::Armed()) << "one match per arming";
  demo::Recorder::OnReceived(chat);
  demo::Recorder::OnOwnPosition(pos);
  demo::Recorder::Stop("test");
  EXPECT_FALSE(demo::Recorder::Recording());

  demo::File f;
  ASSERT_EQ(demo::Load(file.string(), f), "");
  EXPECT_EQ(f.cut, "");
  EXPECT_EQ(f.header.format, demo::kFormatVersion);
  EXPECT_FALSE(f.header.clientVersion.empty());
  EXPECT_EQ(f.header.map, "map6");
  EXPECT_EQ(f.header.mode, 1);
  EXPECT_EQ(f.header.localID, 3);
  ASSERT_EQ(f.records.size(), 3u);
  // The authentication answer that starts the recording is itself the first record.
  const Bytes want[] = {Auth(), chat, pos};
  const demo::Source from[] = {demo::Source::Server, demo::Source::Server, demo::Source::OwnPosition};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Bytes(f.records[i].message.begin(), f.records[i].message.end()), want[i]) << i;
    EXPECT_EQ(f.records[i].source, from[i]) << i;
    if (i > 0) {
      // Equal times are allowed, since messages can arrive within the same millisecond.
      EXPECT_GE(f.records[i].ms, f.records[i - 1].ms);
    }
  }
}

TEST_F(DemoFiles, AFileThatCannotBeWrittenStopsTheRecordingWithOneLine) {
  // No such folder: the file cannot be made; a full device: the writes fail when they reach it.
  for (const std::string& path : {(dir / "none" / "a.vtdemo").string(), std::string("/dev/full")}) {
    if (path == "/dev/full" && !fs::exists(path)) continue;
    // Cleared for each path, so the count of one below belongs to that path alone.
    lines.clear();
    demo::Recorder::Arm(path);
    demo::Recorder::OnReceived(Auth());
    // A write error may show only after many messages, so up to 2000 are sent; the loop ends early
    // once the recorder has stopped itself. The Stop that follows must not log a second failure
    // line.
    for (int i = 0; i < 2000 && demo::Recorder::Recording(); ++i) demo::Recorder::OnReceived(Encode(gamemsg::RecvChat{1, 0, "gg"}));
    demo::Recorder::Stop("test");
    EXPECT_FALSE(demo::Recorder::Recording()) << path;
    EXPECT_EQ(LinesWith("Demo - cannot "), 1u) << path;
  }
}

TEST_F(DemoFiles, ABadHeaderIsRefusedWithItsReason) {
  const Bytes whole = TwoRecords();
  // Encodes the same fields as TwoRecords to learn where its header ends. Change one and the other
  // has to follow, or the cuts below miss the header's true length.
  const size_t header = demo::EncodeHeader({demo::kFormatVersion, "1.2.3", "map6", 1, 3}).size();
  Bytes later = whole, zero = whole, magic = whole;
  // Byte 8, right after the eight bytes that identify the file, holds the format version. One
  // above the supported version means a later client, while 0 is a version no file has and counts
  // as damage.
  later[8] = demo::kFormatVersion + 1;
  zero[8] = 0;
  magic[0] = 'X';
  struct Case {
    Bytes bytes;
    std::string why;
  } cases[] = {
      {{}, "not a demo file"},
      {magic, "not a demo file"},
      {later, "made by a later client (format version 2, this client reads up to 1)"},
      {zero, "the header is damaged (format version 0)"},
  };
  for (const Case& c : cases) {
    std::string error;
    Parsed(c.bytes, &error);
    EXPECT_EQ(error, c.why);
  }
  // Every cut inside the header.
  for (size_t n = 8; n < header; ++n) {
    // Starts at 8 because the identifying bytes are then whole, so the file is recognised and only
    // the rest of the header is missing.
    std::string error;
    Parsed(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)), &error);
    EXPECT_EQ(error, "the header is cut short") << n;
  }
}

TEST_F(DemoFiles, ACutOrDamagedRecordEndsTheFileAtTheLastWholeOne) {
  size_t second = 0;
  const Bytes whole = TwoRecords(&second);
  std::string error;
  EXPECT_EQ(Parsed(whole, &error).records.size(), 2u);
  EXPECT_EQ(error, "");
  // Cut anywhere inside the second record: the first alone is read.
  for (size_t n = second; n < whole.size(); ++n) {
    demo::File f = Parsed(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)), &error);
    EXPECT_EQ(error, "") << n;
    EXPECT_EQ(f.records.size(), 1u) << n;
    // A cut exactly at the second record's start leaves a complete one-record file, so nothing is
    // reported; one byte more is already a partial record and sets the cut text.
    EXPECT_EQ(f.cut.empty(), n == second) << n;
  }
  // Damage in the second record's source, protocol byte and length (and, below, its time).
  struct Damage {
    // A record is four bytes of time, one of source, then the message. Offset 4 is thus the
    // source, 5 the protocol byte (0 in place of 245) and 7 the low length byte, where 2 is less
    // than the message's own four-byte header.
    size_t at;
    uint8_t value;
  } damages[] = {{second + 4, 2}, {second + 5, 0}, {second + 7, 2}};
  Bytes backwards = TwoRecords();
  Bytes first = demo::EncodeRecord(50, demo::Source::Server, Auth());
  // Overwrites only the first record's time. Its start is found by going back from the second
  // record over the message and the five bytes before it; the times then read 50 and 40.
  std::copy(first.begin(), first.begin() + 4, backwards.begin() + static_cast<std::ptrdiff_t>(second - Auth().size() - 5));
  for (const Damage& d : damages) {
    Bytes b = whole;
    b[d.at] = d.value;
    demo::File f = Parsed(b, &error);
    EXPECT_EQ(f.records.size(), 1u) << d.at;
    EXPECT_NE(f.cut.find("a damaged record at byte " + std::to_string(second)), std::string::npos) << d.at << f.cut;
  }
  demo::File f = Parsed(backwards, &error);
  EXPECT_EQ(f.records.size(), 1u) << "time going back";
}
