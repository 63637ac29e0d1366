// The key sources' idle limit: a wait with nothing coming in ends with
// IdleTimeout once the limit has passed (never before), a key or a lone Esc
// that comes first is delivered as without a limit, and each read starts the
// limit afresh (a read after a resize goes on with the one before).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include "base/idle_timeout.hpp"
#include "platform/host/signals.hpp"
#include "platform/pty_support.hpp"
#include "platform/terminal/keyboard.hpp"
#include "platform/terminal/terminal.hpp"

namespace tvg {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kLimit{300};

// How long read_key waited before it threw IdleTimeout; nothing when it
// returned a key instead.
std::optional<Clock::duration> idle_end_of(KeySource& keys) {
  const auto started = Clock::now();
  try {
    keys.read_key();
  } catch (const IdleTimeout&) {
    return Clock::now() - started;
  }
  return std::nullopt;
}

TEST(IdleLimit, ATerminalWaitEndsOnceTheLimitHasPassedAndKeysComeAsBefore) {
  testing::Pty pty;
  SignalHub signals;
  PosixTerminal terminal({pty.slave, pty.slave, "xterm-256color", "UTF-8"});
  TerminalKeys keys(terminal, signals, nullptr, kLimit);

  const auto waited = idle_end_of(keys);
  ASSERT_TRUE(waited.has_value()) << "a key came from nowhere";
  EXPECT_GE(*waited, kLimit);
  EXPECT_LT(*waited, kLimit + milliseconds(5000));

  pty.type("a\x1b[A");
  EXPECT_EQ(keys.read_key(), Key::of_byte('a'));
  EXPECT_EQ(keys.read_key(), Key::of_name(KeyName::up));
  // A lone Esc's silence is shorter than the limit: the Esc comes, not the end.
  pty.type("\x1b");
  EXPECT_EQ(keys.read_key(), Key::of_byte(0x1B));
  // The limit counts from this read, not from the first one.
  EXPECT_GE(idle_end_of(keys).value_or(Clock::duration::zero()), kLimit);
}

// A resize is no key: the wait that goes on after it keeps its limit.
TEST(IdleLimit, AResizeDoesNotStartTheLimitAgain) {
  testing::Pty pty;
  SignalHub signals;
  PosixTerminal terminal({pty.slave, pty.slave, "xterm-256color", "UTF-8"});
  TerminalKeys keys(terminal, signals, nullptr, kLimit);
  kill(getpid(), SIGWINCH);
  const auto started = Clock::now();
  ASSERT_EQ(keys.read_key().kind, Key::Kind::resize);
  std::this_thread::sleep_for(kLimit / 2);  // the screen is drawn again meanwhile
  const auto waited = idle_end_of(keys);
  ASSERT_TRUE(waited.has_value()) << "a key came from nowhere";
  EXPECT_GE(Clock::now() - started, kLimit);
  EXPECT_LT(*waited, kLimit) << "the limit counted from the read after the resize";
}

TEST(IdleLimit, AStreamWaitEndsTheSameWayWhileBytesThatWaitAreRead) {
  SignalHub signals;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  StreamKeys keys(ends[0], signals, kLimit);
  ASSERT_EQ(write(ends[1], "2\r", 2), 2);
  EXPECT_EQ(keys.read_key(), Key::of_byte('2'));
  EXPECT_EQ(keys.read_key(), Key::of_byte(0x0D));
  const auto waited = idle_end_of(keys);
  ASSERT_TRUE(waited.has_value());
  EXPECT_GE(*waited, kLimit);
  // The end of the input still comes as the end, limit or not.
  close(ends[1]);
  EXPECT_EQ(keys.read_key().kind, Key::Kind::end_of_input);
  close(ends[0]);
}

}  // namespace
}  // namespace tvg
