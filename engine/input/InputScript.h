// Input scripts: timed input events read from a text file and fed to the input queue as if they
// came from the devices, so tests and reviewers can play the client without a person.
//
// One event a line, "T WHAT ...": T is in real seconds from the script's start (or from the end
// of the last wait), and the event is applied in the first frame at or after its time. Lines
// run in their order, so a time earlier than the line before's means "straight after it". Pointer
// and finger positions are window pixels with the origin at the TOP left (the script converts
// them to the engine's bottom-left coordinates). "#" at the start of a line or after a blank
// starts a comment, except in the text of `text` and `wait log`, which runs to the end of the
// line. The README lists every line.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/Input.h"

namespace engine {

class InputScript {
 public:
  struct Step {
    enum class Kind {
      Key, MouseMove, MouseAt, MouseButton, Wheel, TouchDown, TouchMove, TouchUp, Text, PadButton, PadAxis,
      KeyboardHide, WaitLog, WaitFrames
    };
    double time = 0;  // seconds after the segment's start
    int line = 0;
    Kind kind = Kind::Key;
    KeyCode key = KeyCode::None;
    bool down = false;
    int index = 0;        // mouse button, finger id, pad button or axis
    glm::vec2 v{0.0f};    // top-left window pixels, a mouse delta (y down) or wheel steps in y
    float value = 0.0f;   // pad axis
    int64_t frames = 0;   // wait frames
    std::string text;     // typed text or the awaited log text
  };

  /// The first malformed line of a script: its number (1 = the first) and what is wrong.
  struct Error {
    int line = 0;
    std::string message;
  };

  /// Reads a whole script; on the first malformed line returns nothing and fills ERROR.
  static std::optional<InputScript> Parse(std::string_view text, Error* error);

  const std::vector<Step>& steps() const { return steps_; }

  /// A log line as the player sees it: its order number and when it was written (Time::Now()).
  struct LogLine {
    uint64_t seq = 0;
    double at = 0;
    std::string text;
  };

  /// Plays the script on: NOW is the real time of this frame (Time::Now()), FRAME the number of
  /// frames completed, LINES the log lines written since the last call. Queues every event that
  /// is due; returns false once the script has ended. The first call starts the clock unless
  /// Start gave it an origin.
  bool Advance(double now, int64_t frame, const std::vector<LogLine>& lines);
  /// Starts the clock at ORIGIN (real seconds; none: at the first Advance); log lines before
  /// SEQ do not count for waits.
  void Start(std::optional<double> origin, uint64_t seq) {
    origin_ = origin;
    firstSeq_ = seq;
  }
  bool Finished() const { return next_ >= steps_.size(); }

 private:
  void Apply(const Step& s);

  std::vector<Step> steps_;
  size_t next_ = 0;
  std::optional<double> origin_;
  uint64_t firstSeq_ = 0;
  // The wait in progress: its step began at waitFrom (real seconds) or waitFrame.
  bool waiting_ = false;
  double waitFrom_ = 0;
  int64_t waitFrame_ = 0;
};

/// The scripts running in this process (from --input and the console's "input"). The frame loop
/// advances them at the start of every frame, before the input of the frame is applied.
struct InputScripts {
  /// Starts SCRIPT under NAME (its file, for the log). Without ORIGIN its clock starts with the
  /// next frame; with one (Time::Now() of a command) it counts from then.
  static void Start(InputScript script, std::string name, std::optional<double> origin = std::nullopt);
  /// Reads and starts the script in PATH; on failure returns "PATH:LINE: what" (or why the file
  /// cannot be read) and starts nothing.
  static std::string StartFile(const std::string& path, std::optional<double> origin = std::nullopt);
  /// Reads and checks the script in PATH without starting it; the error text as for StartFile.
  static std::string Check(const std::string& path, std::optional<InputScript>* out = nullptr);
  /// Advances every running script (the frame loop, once per frame).
  static void Tick();
  static size_t Running();
  /// Stops every script (tests, shutdown).
  static void Reset();
};

}  // namespace engine
