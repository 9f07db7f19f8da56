#include "engine/core/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <tuple>
#include <string>

namespace {

// Sets one environment variable for the test's lifetime and restores it afterwards.
struct ScopedEnv {
  std::string name;
  std::optional<std::string> old;
  ScopedEnv(const char* n, const char* value) : name(n) {
    if (const char* v = std::getenv(n)) old = v;
    ::setenv(n, value, 1);
  }
  ~ScopedEnv() {
    if (old) {
      ::setenv(name.c_str(), old->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
};

}  // namespace

// SDL reads LANG first and then the list in LANGUAGE; the first entry is the device language.
TEST(Locale, TheFirstPreferredLanguageComesFromTheEnvironment) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"uk_UA.UTF-8", "de_DE:en_US", "uk"},
      {"de_DE.UTF-8", "", "de"},
      {"", "be_BY:ru_RU", "be"},
      {"", "", ""},
  };
  for (auto [lang, language, want] : cases) {
    ScopedEnv a("LANG", lang);
    ScopedEnv b("LANGUAGE", language);
    EXPECT_EQ(engine::SystemLanguage(), want) << lang << " / " << language;
  }
}
