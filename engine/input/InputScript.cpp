/*
 * Reads scripts of timed input events and plays them into Input's queue. Parse turns the text into
 * steps or reports the first faulty line, and InputScripts::Start puts a parsed script into a
 * shared registry. From then on each Tick hands every script the time, the frame number and the
 * log lines gathered since the last tick, and Advance queues the steps that are due or holds at a
 * wait. A log listener gathers those lines under a mutex, while the list of scripts itself is used
 * without one. Input::BeginFrame has to run afterwards for the queued events to take effect.
 */
#include "engine/input/InputScript.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/KeyNames.h"

namespace engine {
namespace {

using Kind = InputScript::Step::Kind;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}
// Also drops a carriage return, so files with Windows line ends read the same.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The next blank-separated word of S (removed from S).
std::string_view NextWord(std::string_view& s) {
  // The word is a view into the caller's text, not a copy, and is empty once only blanks are left.
  s = TrimLeft(s);
  size_t end = 0;
  while (end < s.size() && !IsBlank(s[end])) ++end;
  std::string_view w = s.substr(0, end);
  s.remove_prefix(end);
  return w;
}

// The line without a comment: "#" at its start or after a blank.
std::string_view StripComment(std::string_view s) {
  // A "#" inside a word is kept: "a#b" stays whole, while "a #b" is cut to "a ".
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == '#' && (i == 0 || IsBlank(s[i - 1]))) return s.substr(0, i);
  return s;
}

std::optional<double> Number(std::string_view w) {
  // std::from_chars does not accept a leading plus sign, so it is taken off first.
  if (!w.empty() && w[0] == '+') w.remove_prefix(1);
  double v = 0;
  auto r = std::from_chars(w.data(), w.data() + w.size(), v);
  // The whole word must be used up, so "1.5s" is refused. The finite check is needed because
  // from_chars also reads "inf" and "nan".
  if (w.empty() || r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int64_t> Whole(std::string_view w) {
  int64_t v = 0;
  auto r = std::from_chars(w.data(), w.data() + w.size(), v);
  // A fraction such as "3.5" fails because reading stops at the point, and a value too large for
  // 64 bits comes back as an error code.
  if (w.empty() || r.ec != std::errc() || r.ptr != w.data() + w.size() || v < 0) return std::nullopt;
  return v;
}

// Not derived from std::exception; Parse catches it by this type and adds the line number.
struct LineError {
  std::string message;
};

// Reads the words of one event after its time; throws LineError (caught per line) on any fault.
class LineReader {
 public:
  // Keeps only a view, so the text must outlive the reader.
  explicit LineReader(std::string_view rest) : rest_(rest) {}

  // The argument names the expected word for the error message; it is not compared with the input.
  std::string_view Word(std::string_view what) {
    std::string_view w = NextWord(rest_);
    if (w.empty()) throw LineError{fmt::format("missing {}", what)};
    return w;
  }
  double Num(std::string_view what) {
    std::string_view w = Word(what);
    auto v = Number(w);
    if (!v) throw LineError{fmt::format("{} must be a number, got '{}'", what, w)};
    return *v;
  }
  int64_t WholeNum(std::string_view what) {
    std::string_view w = Word(what);
    auto v = Whole(w);
    if (!v || *v > (int64_t{1} << 31)) throw LineError{fmt::format("{} must be a whole number >= 0, got '{}'", what, w)};
    return *v;
  }
  // The rest of the line, its words joined by single blanks.
  std::string Words(std::string_view what) {
    std::string out;
    // Key names may hold blanks, and however many separate the words, "Left   Shift" comes out as
    // "Left Shift".
    for (std::string_view w = NextWord(rest_); !w.empty(); w = NextWord(rest_)) {
      if (!out.empty()) out += ' ';
      out += w;
    }
    if (out.empty()) throw LineError{fmt::format("missing {}", what)};
    return out;
  }
  // Turns leftover words into an error, so a surplus value is reported instead of silently
  // ignored.
  void End() {
    std::string_view w = NextWord(rest_);
    if (!w.empty()) throw LineError{fmt::format("unexpected '{}' at the end", w)};
  }

 private:
  std::string_view rest_;
};

// The position in this list is the button number passed to Input, left being 0, so the order
// matters.
constexpr std::string_view kMouseButtons[] = {"left", "right", "middle"};

}  // namespace

// Stops at the first fault and returns nothing, dropping the steps read so far. The error pointer
// may be null.
std::optional<InputScript> InputScript::Parse(std::string_view text, Error* error) {
  InputScript script;
  // Used to refuse impossible touch events and to give "touch up", which has no coordinates, the
  // finger's last position.
  std::map<int, glm::vec2> fingers;  // fingers down at this point of the script
  int number = 0;
  for (size_t at = 0; at < text.size();) {
    // Without a final line feed the search finds nothing and the end of the text is used; at then
    // passes the size and the loop ends.
    size_t nl = std::min(text.find('\n', at), text.size());
    std::string_view line = TrimRight(text.substr(at, nl - at));
    at = nl + 1;
    // Counted before blank and comment lines are skipped, so the numbers in errors match the file.
    ++number;
    if (StripComment(TrimLeft(line)).empty()) continue;
    try {
      // Starts from the line with its comment still in place, because a "#" may belong to text to
      // type or to a log line to wait for.
      std::string_view rest = line;
      std::string_view t = NextWord(rest);
      auto time = Number(t);
      if (!time || *time < 0) throw LineError{fmt::format("a line starts with its time in seconds, got '{}'", t)};
      Step s;
      s.time = *time;
      s.line = number;
      std::string_view what = NextWord(rest);
      // Text and awaited log lines are literal to the end of the line; the rest drop comments.
      if (what == "text") {
        s.kind = Kind::Text;
        s.text = std::string(TrimLeft(rest));
        if (s.text.empty()) throw LineError{"missing the text to type"};
      } else if (what == "wait") {
        std::string_view r = rest;
        std::string_view sub = NextWord(r);
        if (sub == "log") {
          s.kind = Kind::WaitLog;
          s.text = std::string(TrimRight(TrimLeft(r)));
          if (s.text.empty()) throw LineError{"missing the log text to wait for"};
        } else if (sub == "frames") {
          LineReader in(StripComment(r));
          s.kind = Kind::WaitFrames;
          s.frames = in.WholeNum("the frame count");
          in.End();
        } else {
          throw LineError{fmt::format("expected wait log TEXT or wait frames N, got wait '{}'", sub)};
        }
      } else {
        LineReader in(StripComment(rest));
        if (what == "key") {
          std::string_view dir = in.Word("down or up");
          if (dir != "down" && dir != "up") throw LineError{fmt::format("expected key down or key up, got key '{}'", dir)};
          s.kind = Kind::Key;
          s.down = dir == "down";
          // Takes everything left on the line, since a key name can be several words.
          std::string name = in.Words("the key name");
          auto k = KeyFromName(name);
          if (!k) throw LineError{fmt::format("unknown key '{}' (SDL key names: W, Space, Escape, F10, 1)", name)};
          s.key = *k;
        } else if (what == "mouse") {
          std::string_view sub = in.Word("move, at, down or up");
          if (sub == "move" || sub == "at") {
            // For "move" the two numbers are a distance, for "at" a position; both have y pointing
            // down.
            s.kind = sub == "move" ? Kind::MouseMove : Kind::MouseAt;
            s.v.x = static_cast<float>(in.Num("x"));
            s.v.y = static_cast<float>(in.Num("y"));
          } else if (sub == "down" || sub == "up") {
            s.kind = Kind::MouseButton;
            s.down = sub == "down";
            std::string_view b = in.Word("the button");
            auto it = std::find(std::begin(kMouseButtons), std::end(kMouseButtons), b);
            if (it == std::end(kMouseButtons))
              throw LineError{fmt::format("unknown mouse button '{}' (left, right, middle)", b)};
            s.index = static_cast<int>(it - std::begin(kMouseButtons));
          } else {
            throw LineError{fmt::format("expected mouse move, at, down or up, got mouse '{}'", sub)};
          }
        } else if (what == "wheel") {
          s.kind = Kind::Wheel;
          s.v.y = static_cast<float>(in.Num("the wheel steps"));
        } else if (what == "touch") {
          std::string_view sub = in.Word("down, move or up");
          int64_t id = in.WholeNum("the finger id");
          s.index = static_cast<int>(id);
          bool isDown = fingers.count(s.index) > 0;
          if (sub == "down" || sub == "move") {
            s.kind = sub == "down" ? Kind::TouchDown : Kind::TouchMove;
            s.v.x = static_cast<float>(in.Num("x"));
            s.v.y = static_cast<float>(in.Num("y"));
            if (s.kind == Kind::TouchDown && isDown) throw LineError{fmt::format("finger {} is already down", id)};
            if (s.kind == Kind::TouchMove && !isDown) throw LineError{fmt::format("finger {} is not down", id)};
            // Set only after both checks have passed, for a first touch as well as for a move.
            fingers[s.index] = s.v;
          } else if (sub == "up") {
            if (!isDown) throw LineError{fmt::format("finger {} is not down", id)};
            s.kind = Kind::TouchUp;
            s.v = fingers[s.index];  // lifted where it is
            fingers.erase(s.index);
          } else {
            throw LineError{fmt::format("expected touch down, move or up, got touch '{}'", sub)};
          }
        } else if (what == "pad") {
          std::string_view name = in.Word("the button or axis name");
          auto pad = PadFromName(name);
          if (!pad) throw LineError{fmt::format("unknown game-controller button or axis '{}' (SDL names: a, start, dpup, leftx, righttrigger)", name)};
          double v = in.Num("the value");
          s.index = pad->index;
          if (pad->axis) {
            // Checked here so that a bad value is an error with a line number; QueuePadAxis would
            // quietly clamp it.
            if (v < -1 || v > 1) throw LineError{fmt::format("an axis value is -1..1, got {}", v)};
            s.kind = Kind::PadAxis;
            s.value = static_cast<float>(v);
          } else {
            if (v != 0 && v != 1) throw LineError{fmt::format("a button value is 0 or 1, got {}", v)};
            s.kind = Kind::PadButton;
            s.down = v == 1;
          }
        } else if (what == "keyboard") {
          std::string_view sub = in.Word("hide");
          if (sub != "hide") throw LineError{fmt::format("expected keyboard hide, got keyboard '{}'", sub)};
          s.kind = Kind::KeyboardHide;
        } else if (what.empty()) {
          throw LineError{"missing the event after the time"};
        } else {
          throw LineError{fmt::format("unknown event '{}'", what)};
        }
        // Shared by the events of this branch. "wait frames" makes its own call, and the literal
        // texts have nothing left to check.
        in.End();
      }
      script.steps_.push_back(std::move(s));
    } catch (const LineError& e) {
      if (error) *error = {number, e.message};
      return std::nullopt;
    }
  }
  return script;
}

void InputScript::Apply(const Step& s) {
  switch (s.kind) {
    case Kind::Key: Input::QueueKey(s.key, s.down); break;
    // Script y points down and Input's y points up, so "mouse move 10 5" queues (10, -5). The
    // cases that go through InputInject get their flip there.
    case Kind::MouseMove: Input::QueueMouseMoveBy({s.v.x, -s.v.y}); break;
    case Kind::MouseAt: InputInject::PointerMove(s.v.x, s.v.y); break;
    case Kind::MouseButton: Input::QueueMouseButton(s.index, s.down); break;
    case Kind::Wheel: Input::QueueScroll({0.0f, s.v.y}); break;
    case Kind::TouchDown: InputInject::Finger(s.index, TouchPhase::Began, s.v.x, s.v.y); break;
    case Kind::TouchMove: InputInject::Finger(s.index, TouchPhase::Moved, s.v.x, s.v.y); break;
    case Kind::TouchUp: InputInject::Finger(s.index, TouchPhase::Ended, s.v.x, s.v.y); break;
    case Kind::Text: Input::QueueText(s.text); break;
    // The number found by name is cast straight back to the enum, so both must use the same
    // numbering.
    case Kind::PadButton: Input::QueuePadButton(static_cast<PadButton>(s.index), s.down); break;
    case Kind::PadAxis: Input::QueuePadAxis(static_cast<PadAxis>(s.index), s.value); break;
    case Kind::KeyboardHide: Input::QueueScreenKeyboardHidden(); break;
    // Waits queue nothing; Advance deals with them before it would get here.
    case Kind::WaitLog:
    case Kind::WaitFrames: break;
  }
}

// Returns true while steps remain and false when the script is finished. One call can apply
// several steps, in script order, until one is not yet due or a wait is unfinished.
bool InputScript::Advance(double now, int64_t frame, const std::vector<LogLine>& lines) {
  // Without a given start time, the first call becomes time zero.
  if (!origin_) origin_ = now;
  while (next_ < steps_.size()) {
    const Step& s = steps_[next_];
    bool isWait = s.kind == Kind::WaitLog || s.kind == Kind::WaitFrames;
    if (!waiting_) {
      // With origin 10, a step at 2.5 is due from 12.5 on. A step whose time has already passed is
      // applied at once.
      if (now < *origin_ + s.time) return true;
      if (!isWait) {
        Apply(s);
        ++next_;
        continue;
      }
      waiting_ = true;
      // Counts from when the wait was due, not from this tick: if it was due at 12.5 and the tick
      // comes at 12.52, a line logged at 12.51 still matches.
      waitFrom_ = *origin_ + s.time;
      waitFrame_ = frame;
    }
    bool done = false;
    if (s.kind == Kind::WaitFrames) {
      // A wait for 3 frames that begins in frame 100 ends in frame 103; one for 0 frames ends at
      // once.
      done = frame - waitFrame_ >= s.frames;
    } else {
      done = std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        // The sequence number rules out lines from before the script's start, the time those from
        // before the wait. The text may stand anywhere in the line.
        return l.seq >= firstSeq_ && l.at >= waitFrom_ && l.text.find(s.text) != std::string::npos;
      });
    }
    if (!done) return true;
    waiting_ = false;
    // Later times count from the end of the wait: if it ends at 20, a following step at 1 is due
    // at 21.
    origin_ = now;
    ++next_;
  }
  return false;
}

// ---------------------------------------------------------------- the running scripts

namespace {

struct Running {
  std::string name;
  InputScript script;
};

struct Registry {
  std::vector<Running> scripts;
  // Zero means that no listener is registered.
  int listener = 0;
  // Log lines since the last tick, written by any thread.
  std::mutex mutex;
  std::vector<InputScript::LogLine> lines;
  // Never set back, not even by Reset, so a later line always has a higher number. Like the lines,
  // it is used under the mutex.
  uint64_t seq = 0;
};

Registry& R() {
  static Registry r;
  return r;
}

// Lines kept between two ticks at most; a flood beyond it is not waited for.
constexpr size_t kMaxLines = 20000;

}  // namespace

void InputScripts::Start(InputScript script, std::string name, std::optional<double> origin) {
  Registry& r = R();
  // One listener serves all scripts. It is added with the first script and stays until Reset, even
  // when no script is running.
  if (r.listener == 0) {
    r.listener = log::AddListener([](std::string_view line) {
      Registry& reg = R();
      std::lock_guard lock(reg.mutex);
      // The number advances even if the full list drops the line.
      uint64_t seq = reg.seq++;
      if (reg.lines.size() < kMaxLines) reg.lines.push_back({seq, Time::Now(), std::string(line)});
    });
  }
  uint64_t seq = 0;
  {
    std::lock_guard lock(r.mutex);
    // The number the next log line will get; it lets the script tell older lines from its own. The
    // lock ends with this block because the listener takes the same mutex when Log is called
    // below.
    seq = r.seq;
  }
  script.Start(origin, seq);
  Log("Input - script {} started ({} lines)", name, script.steps().size());
  // The name is moved only now, since the log line above still reads it.
  r.scripts.push_back({std::move(name), std::move(script)});
}

// Returns an empty string on success, otherwise a message starting with the path. An empty file is
// valid and gives a script without steps.
std::string InputScripts::Check(const std::string& path, std::optional<InputScript>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fmt::format("{}: cannot be read", path);
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return fmt::format("{}: cannot be read", path);
  std::string text = ss.str();
  InputScript::Error error;
  auto script = InputScript::Parse(text, &error);
  if (!script) return fmt::format("{}:{}: {}", path, error.line, error.message);
  // A null pointer means that the caller only wants the file checked.
  if (out) *out = std::move(script);
  return {};
}

std::string InputScripts::StartFile(const std::string& path, std::optional<double> origin) {
  std::optional<InputScript> script;
  std::string error = Check(path, &script);
  // Check fills in the script whenever it returns no error, so it can be taken without another
  // test.
  if (error.empty()) Start(std::move(*script), path, origin);
  return error;
}

void InputScripts::Tick() {
  Registry& r = R();
  if (r.scripts.empty()) return;
  std::vector<InputScript::LogLine> lines;
  {
    std::lock_guard lock(r.mutex);
    // Swapping keeps the lock short and leaves the shared list empty for the next tick. The
    // scripts then run without the mutex, which their own logging needs.
    lines.swap(r.lines);
  }
  // Read once, so all scripts see the same time in a tick.
  double now = Time::Now();
  for (size_t i = 0; i < r.scripts.size();) {
    if (r.scripts[i].script.Advance(now, Time::frameCount, lines)) {
      ++i;
      continue;
    }
    Log("Input - script {} done", r.scripts[i].name);
    // The index stays put after a removal, because the next script has moved into this place.
    r.scripts.erase(r.scripts.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

size_t InputScripts::Running() { return R().scripts.size(); }

// Stops all scripts where they are; events they have already queued stay in Input's queue.
void InputScripts::Reset() {
  Registry& r = R();
  r.scripts.clear();
  if (r.listener != 0) log::RemoveListener(r.listener);
  r.listener = 0;
  std::lock_guard lock(r.mutex);
  r.lines.clear();
}

}  // namespace engine
