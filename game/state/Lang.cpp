#include "game/state/Lang.h"

#include "engine/core/Locale.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/io/Resources.h"

namespace {

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

}  // namespace

// The setting "lang" stands in for the device language, so "--set lang=uk" picks "ru" too.
void Lang::Init() {
  std::string forced = engine::Settings::GetString("lang");
  std::string language = forced.empty() ? engine::SystemLanguage() : forced;
  std::string local = LanguageFor(language);
  Load(local);
  engine::Log("Lang - language \"{}\": local_{} with {} entries", language, local, strarr.size());
}

std::string Lang::LanguageFor(const std::string& deviceLanguage) {
  return deviceLanguage == "ru" || deviceLanguage == "uk" || deviceLanguage == "be" ? "ru" : "en";
}

// A line without "|" (an empty line, or the line after a final line feed) has no text: it is
// skipped, so that the key shows raw on screen and the fault is visible, and it is logged. A
// carriage return before the line feed (a file saved with Windows line ends) is dropped.
void Lang::Load(const std::string& local) {
  strarr.clear();
  const std::string name = "local_" + local;
  std::optional<std::string> text = engine::Resources::ReadText(name);
  if (!text) {
    engine::Log("Lang - no language file {}", name);
    return;
  }
  size_t start = 0;
  int lineNo = 0;
  while (start <= text->size()) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(start, end - start);
    start = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t bar = line.find('|');
    if (bar == std::string::npos) {
      engine::Log("Lang - {} line {} has no \"|\", skipped", name, lineNo);
      continue;
    }
    size_t bar2 = line.find('|', bar + 1);
    LocalizedString entry{line.substr(0, bar), line.substr(bar + 1, bar2 == std::string::npos ? std::string::npos : bar2 - bar - 1)};
    ReplaceAll(entry.localized, "<br>", "\n");
    strarr.push_back(std::move(entry));
  }
}

std::string Lang::GetString(const std::string& org) {
  for (const LocalizedString& e : strarr)
    if (e.original == org) return e.localized;
  return org;
}

void Lang::ResetStatics() { strarr.clear(); }
