// The developer console: the last 32 log lines, the command history and the command parser.
#pragma once
#include <deque>
#include <string>

#include "engine/scene/Component.h"

class Console : public engine::Component {
 public:
  static constexpr size_t kMaxLines = 32;

  static inline Console* cs = nullptr;
  static inline bool show = false;
  static inline std::deque<std::string> loglist;
  static inline std::deque<std::string> cmdlist;
  static inline int cmdoffset = -1;
  static inline bool showfps = false;

  /// Appends MSG to the console log (keeping the newest 32) and writes it to the log sink.
  static void Log(const std::string& msg);
  /// Runs a command line as if typed and confirmed with Return.
  static void Command(const std::string& cmd);
  /// Parses and runs one command line.
  static void ParsingCommand(const std::string& cmd);

  static void ResetStatics();
};
