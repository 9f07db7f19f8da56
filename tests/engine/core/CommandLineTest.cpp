/*
 * Tests the validation of a number option in two ways: by calling the text check directly, then
 * through a CLI11 parse with the matching validator attached. An empty result means the text is
 * accepted; otherwise the result is the message to show.
 */
#include "engine/core/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, NotNegativeNumberTakesFiniteNumbersFromZeroUp) {
  struct Case {
    std::string text;
    std::string why;
  } cases[] = {
      {"0", ""},
      {"30", ""},
      {"0.25", ""},
      {"-1", "must not be negative, got -1"},
      {"-0.5", "must not be negative, got -0.5"},
      {"", "expected a number, got "},
      {"abc", "expected a number, got abc"},
      {"5s", "expected a number, got 5s"},
      {" 5", "expected a number, got  5"},
      {"inf", "expected a number, got inf"},
      {"nan", "expected a number, got nan"},
      {"1e999", "expected a number, got 1e999"},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::NotNegativeNumber(c.text), c.why) << "'" << c.text << "'";
}

TEST(CommandLine, TheCheckRefusesWhatTheNumberTestRefuses) {
  CLI::App app;
  // Starts outside the accepted range, so the 2.5 expected below can only come from the parse.
  double seconds = -1;
  app.add_option("--seconds", seconds)->check(engine::NotNegative());
  const char* good[] = {"prog", "--seconds", "2.5"};
  app.parse(3, good);
  EXPECT_EQ(seconds, 2.5);
  const char* bad[] = {"prog", "--seconds", "-3"};
  try {
    app.parse(3, bad);
    // Reached only when parse throws nothing.
    ADD_FAILURE() << "a negative number passed the check";
  } catch (const CLI::ValidationError& e) {
    EXPECT_NE(std::string(e.what()).find("must not be negative, got -3"), std::string::npos) << e.what();
  }
}
