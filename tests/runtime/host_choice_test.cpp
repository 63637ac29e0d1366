// The host choice as a table: every mix of the four facts and what the
// program builds for it (screen terminal, how the console is drawn, where
// the output goes, the echo, the keys).
#include "runtime/host_choice.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tvg {
namespace {

// Spells out a choice for the failure message, since a failed EXPECT_TRUE on a comparison would
// say only that it was false. Enumerators appear as their numbers and flags as 0 or 1.
std::string shown(const HostChoice& c) {
  std::ostringstream out;
  out << "{screen terminal " << static_cast<int>(c.screen_terminal) << ", screen "
      << static_cast<int>(c.screen) << ", stream " << c.output_to_stream << ", echo " << c.echo
      << ", keys from terminal " << c.keys_from_terminal << "}";
  return out.str();
}

// The rows fill the facts and the choice by position. Several members are plain bools, so
// reordering them in either struct would still compile and silently change what the rows mean.
struct HostCase {
  const char* what;
  HostFacts facts;
  bool looks_for_controlling_terminal;
  HostChoice choice;
};

TEST(HostChoice, EachMixOfFactsBuildsItsScreensEchoAndKeys) {
  using enum ScreenTerminal;
  using enum ScreenKind;
  // The keys come from the terminal exactly when the first fact holds, and output goes to the
  // stream exactly when the second does not. The echo is lost only when both are false. The fourth
  // fact picks cells or text, but counts only where there is a screen terminal; without one the
  // screen is hidden.
  const HostCase cases[] = {
      {"both ends the console",
       {true, true, false, true},
       false,
       {standard_output, cells, false, true, true}},
      {"both ends a dumb terminal",
       {true, true, false, false},
       false,
       {standard_output, text, false, true, true}},
      {"output redirected, the echo on the controlling terminal",
       {true, false, true, true},
       true,
       {controlling_terminal, cells, true, true, true}},
      {"output redirected, a dumb controlling terminal",
       {true, false, true, false},
       true,
       {controlling_terminal, text, true, true, true}},
      {"output redirected and no controlling terminal: the echo kept unseen",
       {true, false, false, true},
       true,
       {none, hidden, true, true, true}},
      {"input redirected: keys from the stream, the screen the console",
       {false, true, false, true},
       false,
       {standard_output, cells, false, true, false}},
      {"input redirected onto a dumb terminal",
       {false, true, false, false},
       false,
       {standard_output, text, false, true, false}},
      {"both redirected: no terminal, no echo",
       {false, false, false, true},
       false,
       {none, hidden, true, false, false}},
      {"both redirected, a controlling terminal never asked for",
       {false, false, true, true},
       false,
       {none, hidden, true, false, false}},
  };
  for (const HostCase& c : cases) {
    // The question is put before the terminal has been looked for, so the answer must not depend
    // on the third fact: the rows with redirected output expect true whether it holds or not.
    EXPECT_EQ(wants_controlling_terminal(c.facts), c.looks_for_controlling_terminal) << c.what;
    // Asked on its own and again within choose_host; both answers are held to the same row, so
    // they cannot drift apart.
    EXPECT_EQ(screen_terminal(c.facts), c.choice.screen_terminal) << c.what;
    const HostChoice chosen = choose_host(c.facts);
    EXPECT_TRUE(chosen == c.choice) << c.what << ": " << shown(chosen);
  }
}

}  // namespace
}  // namespace tvg
