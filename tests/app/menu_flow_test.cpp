// The start-up tune, the main menu's choices and complaint, and the
// information screen, driven in-process: scripted keys, the tune in virtual
// time, the whole run's events compared.
#include <gtest/gtest.h>

#include "app/flow_fixture.hpp"
#include "app/flow_screens.hpp"
#include "console/console_fixture.hpp"
#include "support/console_screen_probe.hpp"

namespace tvg::test {
namespace {

using testing_support::row_text;

TEST(MenuFlow, TuneFirstThenTheMenuAndChoiceThreeEndsQuietly) {
  FlowRun run;
  run.keys.lines({"3"});
  EXPECT_EQ(run.run(), 0);

  Events expected{kTuneUntilItsCompletion};
  append(expected, menu("3"));
  EXPECT_TRUE(same_events(run.events(), expected));
  EXPECT_EQ(run.keys.left(), 0U);
  // What was heard is the start-up tune, tick by tick.
  const std::vector<std::uint16_t>& heard = run.tune.output->ticks().divisors();
  ASSERT_GE(heard.size(), std::size_t{kCompletionTick} + 1);
  for (std::uint32_t tick = 0; tick <= kCompletionTick; ++tick) {
    ASSERT_EQ(heard[tick], scheduled_divisor(tick)) << "tick " << tick;
  }
  // Nothing follows the answer: the cursor waits below it.
  EXPECT_EQ(row_text(run.console, 16), kMenuPrompt + "3");
  EXPECT_EQ(test::model_of(run.console).row(), 17);
  EXPECT_EQ(test::model_of(run.console).column(), 1);
  EXPECT_FALSE(run.answer_file().has_value());
}

TEST(MenuFlow, EveryOtherValueComplainsBeepsTwiceAndAsksAgainBelow) {
  // Enter alone is 0; only the value counts, so 1.5 and -1 are wrong too.
  const std::vector<std::string> wrong{"0", "4", "1.5", "-1", ""};
  FlowRun run;
  for (const std::string& answer : wrong) run.keys.lines({answer});
  run.keys.lines({"3"});
  EXPECT_EQ(run.run(), 0);

  Events expected{kTuneUntilItsCompletion};
  append(expected, menu(wrong.front()));
  for (std::size_t i = 0; i < wrong.size(); ++i) {
    expected.push_back(kComplaint);
    // The first beep waits for the tune to end; it is never played again.
    if (i == 0) expected.push_back(kTuneUntilItsEnd);
    append(expected, {"beep", "beep", kMenuPrompt + (i + 1 < wrong.size() ? wrong[i + 1] : "3")});
  }
  EXPECT_TRUE(same_events(run.events(), expected));
  EXPECT_EQ(run.keys.left(), 0U);
}

TEST(MenuFlow, InformationScreenReturnsToAFreshMenuWithoutTheTune) {
  FlowRun run;
  // A line that is no number keeps the screen; 1.0 is the value 1.
  run.keys.lines({"1", "abc", "", "1.0", "7", "3"});
  EXPECT_EQ(run.run(), 0);

  Events expected{kTuneUntilItsCompletion};
  append(expected, menu("1"));
  append(expected, information_screen(kTestSettings.group_email));
  append(expected, {kInfoPrompt + "abc", "", "Redo from start", kInfoPrompt});
  append(expected, menu("1.0"));
  append(expected, information_screen(kTestSettings.group_email));
  expected.push_back(kInfoPrompt + "7");
  append(expected, menu("3"));
  EXPECT_TRUE(same_events(run.events(), expected));
  EXPECT_EQ(run.keys.left(), 0U);
}

TEST(MenuFlow, BreakAtThePromptEndsAfterTheTypedTextWithTheKeyWait) {
  FlowRun run;
  run.keys.type("1\x03").key_for_the_key_wait();
  EXPECT_EQ(run.run(), 0);

  Events expected{kTuneUntilItsCompletion};
  append(expected, menu("1*Break*"));
  append(expected, {"pause 300 ms", "Hit any key to return to system"});
  EXPECT_TRUE(same_events(run.events(), expected));
  EXPECT_EQ(run.keys.left(), 0U);
}

}  // namespace
}  // namespace tvg::test
