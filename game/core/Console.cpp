#include "game/core/Console.h"

#include "engine/core/Log.h"

namespace {
void PushCapped(std::deque<std::string>& list, const std::string& line) {
  list.push_back(line);
  while (list.size() > Console::kMaxLines) list.pop_front();
}
}  // namespace

void Console::Log(const std::string& msg) {
  PushCapped(loglist, msg);
  engine::log::Write(msg);
}

void Console::Command(const std::string& cmd) { ParsingCommand(cmd); }

void Console::ParsingCommand(const std::string& cmd) {
  PushCapped(loglist, cmd);
  PushCapped(cmdlist, cmd);
  cmdoffset = -1;
  engine::log::Write(cmd);
}

void Console::ResetStatics() {
  cs = nullptr;
  show = false;
  loglist.clear();
  cmdlist.clear();
  cmdoffset = -1;
  showfps = false;
}
