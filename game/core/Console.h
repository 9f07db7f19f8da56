// The developer console: the last 32 log lines, the command history, the command parser, the
// frames-per-second readout and the console's hot keys.
#pragma once
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/gui/Rect.h"
#include "engine/scene/Component.h"
#include "game/net/MasterProtocol.h"
#include "game/state/BaseColor.h"

class Console : public engine::Component {
 public:
  static constexpr size_t kMaxLines = 32;

  /// How many words (the command's name included) a command line must have.
  struct Words {
    int min;
    int max;
    static constexpr Words Exactly(int n) { return {n, n}; }
    static constexpr Words Any() { return {1, 1 << 30}; }
  };
  using Handler = void (*)(const std::vector<std::string>& words);
  /// One console command: its name, its word-count rule and what it runs. Commands whose
  /// targets do not exist yet have no handler and do nothing.
  struct CommandDef {
    std::string_view name;
    Words words;
    Handler run;
  };

  /// The keys the console reacts to; the input layer maps its key codes onto these.
  enum class Key { Minus, Equals, L, F6, F10, Return, KeypadEnter, Up };

  static inline Console* cs = nullptr;
  static inline bool show = false;
  static inline std::deque<std::string> loglist;
  static inline std::deque<std::string> cmdlist;
  static inline int cmdoffset = -1;
  static inline bool showfps = false;

  /// The line being typed.
  std::string command;
  /// The background texture ("black") and rectangle (the top half of the screen).
  engine::TexturePtr tblack;
  engine::Rect rblack;
  // Frames-per-second readout, refreshed every updateInterval seconds.
  float updateInterval = 0.5f;
  float accum = 0.0f;
  int frames = 0;
  float timeleft = 0.5f;
  std::string fps_text;
  BaseColor fps_color = BaseColor::Green;
  // Seconds until the overdraw figure is logged again while its view is on.
  float overdrawLogIn = 0.0f;

  /// Appends MSG to the console log (keeping the newest 32) and writes it to the log sink.
  static void Log(const std::string& msg);
  /// Runs a command line as if typed and confirmed with Return.
  static void Command(const std::string& cmd);
  /// Logs CMD, adds it to the history and runs it when its first word names a command and the
  /// word count fits that command.
  static void ParsingCommand(const std::string& cmd);
  /// Splits at every single space; consecutive spaces give empty words.
  static std::vector<std::string> SplitWords(const std::string& cmd);
  /// Every command the console knows, in one table.
  static std::span<const CommandDef> Commands();
  /// One line of "help": the command's name and how many words it takes, the name included.
  static std::string Usage(const CommandDef& c);
  /// The command that WORDS select: its name is the first word (case-sensitive) and the word
  /// count fits its rule; null otherwise.
  static const CommandDef* Find(const std::vector<std::string>& words);

  static void SetActive(bool val) { show = val; }
  static void ToggleActive() { show = !show; }
  static bool isActive() { return show; }

  /// True for the characters the input line accepts: ASCII letters and digits, space, "-", ".",
  /// "_" and "/" (file paths of commands such as input).
  static bool AcceptsChar(char32_t c);

  /// One frame of the FPS readout with a frame of DT real seconds.
  void StepFps(float dt);
  /// Up arrow in the input line: puts the next older history entry into `command`. False (and
  /// nothing changes) when the history is empty.
  bool HistoryUp();
  /// A key pressed (PRESSED) or released in the frame step, before the GUI passes. True when
  /// the console's work for this frame ends (F10 released: the FPS readout skips the frame).
  bool OnKey(Key key, bool pressed);
  /// A key pressed while the input line has focus; true when the console consumed the event.
  bool OnInputKey(Key key);

  /// The hot keys (full screen, cursor lock, F6, F10), then the FPS readout.
  void Update() override;
  void LoadEnd() override;
  void OnResize() override;
  /// The FPS readout and, while open, the console: log lines, input line and its keys.
  void OnGUI() override;

  // Handler of the master link (main thread, from its dispatch).
  static void recv_rcon(const mastermsg::RecvRcon& m);

  static void ResetStatics();

 private:
  // F10 pressed in the input line closes the console; its release must not open it again.
  bool swallowF10Release_ = false;
};
