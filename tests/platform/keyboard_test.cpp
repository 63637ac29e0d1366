// The key sources on a real pseudo-terminal and on pipes, with the signal
// hub installed: typed keys, the Esc silence, the cursor-shape answer among
// keys, discarding, and the signals that end, interrupt or come out of a
// wait (a resize); and the tune's waits, which take the typed bytes in.
#include "platform/terminal/keyboard.hpp"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>
#include <vector>

#include "base/errors.hpp"
#include "platform/host/signals.hpp"
#include "platform/pty_support.hpp"
#include "platform/terminal/terminal.hpp"
#include "platform/terminal/terminal_profile.hpp"
#include "platform/terminal/tune_waits.hpp"

namespace tvg {
namespace {

using testing::Pty;

// The replies go to the terminal as the program wires them.
struct Keyboard {
  Pty pty;
  SignalHub signals;
  PosixTerminal terminal;
  std::vector<TerminalReply> replies;
  TerminalKeys keys;

  explicit Keyboard(const char* term = "tmux-256color")
      : terminal({pty.slave, pty.slave, term, "UTF-8"}),
        keys(terminal, signals, [this](const TerminalReply& r) {
          replies.push_back(r);
          terminal.take_reply(r);
        }) {}
};

// Gives 0 when the action returns normally, which no signal number equals. Other exceptions pass
// through to the test.
int caught_termination(const std::function<void()>& action) {
  try {
    action();
  } catch (const TerminationSignal& t) {
    return t.signo;
  }
  return 0;
}

TEST(TerminalKeys, TypedKeysIncludingOneSplitAcrossReads) {
  Keyboard k;
  // Six bytes of input make the last three keys: ESC [ A is the up arrow, DEL comes out as
  // backspace (0x08), and the two UTF-8 bytes of e-acute become the single byte 0x82, its place in
  // code page 437.
  k.pty.type("a\x1b[A\x7f\xc3\xa9");
  EXPECT_EQ(k.keys.read_key(), Key::of_byte('a'));
  EXPECT_EQ(k.keys.read_key(), Key::of_name(KeyName::up));
  EXPECT_EQ(k.keys.read_key(), Key::of_byte(0x08));
  EXPECT_EQ(k.keys.read_key(), Key::of_byte(0x82));

  k.pty.type("\x1b[1;5");
  // All five bytes must have arrived first; otherwise "no key waiting" would also hold for an
  // empty input and prove nothing.
  ASSERT_TRUE(k.pty.wait_typed_count(5));
  EXPECT_FALSE(k.keys.key_waiting()) << "half a sequence is no key yet";
  k.pty.type("C");
  EXPECT_EQ(k.keys.read_key(), Key::of_name(KeyName::right, mods::ctrl));
}

TEST(TerminalKeys, LoneEscComesAfterTheSilenceAltWithoutIt) {
  Keyboard k;
  k.pty.type("\x1b");
  EXPECT_EQ(k.keys.read_key(), Key::of_byte(0x1B));
  // Two literals, because `a` is a hex digit and "\x1ba" would be read as one escape.
  k.pty.type(
      "\x1b"
      "a");
  EXPECT_EQ(k.keys.read_key(), Key::of_byte('a', mods::alt));
  k.pty.type("\x1b");
  ASSERT_TRUE(k.pty.wait_typed_arrived());
  EXPECT_FALSE(k.keys.key_waiting()) << "a lone ESC is undecided until the silence";
  EXPECT_EQ(k.keys.read_key(), Key::of_byte(0x1B));
}

// An arrow key's bytes a little apart, as over a slow link, are still the
// arrow; a longer silence after ESC makes it the Esc key, and the bytes
// after it the characters they are. The keys are read up to a z typed last.
TEST(TerminalKeys, TheEscSilenceTellsASlowArrowFromEscThenCharacters) {
  struct Row {
    std::chrono::milliseconds gap;
    std::vector<Key> keys;
  };
  const Row rows[] = {
      {std::chrono::milliseconds(20), {Key::of_name(KeyName::left)}},
      {std::chrono::milliseconds(80), {Key::of_byte(0x1B), Key::of_byte('['), Key::of_byte('D')}},
  };
  for (const Row& row : rows) {
    Keyboard k;
    std::thread typist([&] {
      for (const char* byte : {"\x1b", "[", "D"}) {
        k.pty.type(byte);
        std::this_thread::sleep_for(row.gap);
      }
      k.pty.type("z");
    });
    std::vector<Key> keys;
    for (Key key = k.keys.read_key(); key != Key::of_byte('z') && keys.size() < 4; key = k.keys.read_key())
      keys.push_back(key);
    typist.join();
    EXPECT_EQ(keys, row.keys) << row.gap.count() << " ms apart";
  }
}

TEST(TerminalKeys, CursorShapeAnswerAmongKeysIsReportedOnce) {
  Keyboard k("xterm-256color");
  k.pty.type("x\x1bP1$r6 q\x1b\\y");
  EXPECT_EQ(k.keys.read_key(), Key::of_byte('x'));
  EXPECT_EQ(k.keys.read_key(), Key::of_byte('y'));
  EXPECT_EQ(k.replies, std::vector{TerminalReply::shape(6)});
  EXPECT_FALSE(k.terminal.key_decoder_options().expect_cursor_style) << "the answer is awaited no more";
  k.pty.output_so_far();
  k.terminal.restore();
  const std::string out = k.pty.output_so_far();
  EXPECT_EQ(out, restore_bytes(terminal_profile("xterm-256color", false), 6))
      << "the shape found is given back";
}

// A tune's wait ends when bytes are typed, and what they carry is taken in
// then: the terminal's answer goes to the terminal, the keys stay queued
// for the next line.
TEST(TuneWaits, TypedBytesEndTheWaitTheAnswerIsTakenTheKeysWait) {
  Keyboard k("xterm-256color");
  TuneWaits waits(k.signals, k.keys);
  std::atomic<bool> unstuck{false};
  {
    testing::WhenWaiting typist(
        testing::current_thread_id(), [&] { k.pty.type("1\x1bP1$r6 q\x1b\\2"); },
        [&] {
          unstuck = true;
          waits.notify();
        });
    while (k.replies.empty() && !unstuck.load()) waits.wait();
  }
  EXPECT_FALSE(unstuck.load()) << "the test had to wake the wait";
  EXPECT_EQ(k.replies, std::vector{TerminalReply::shape(6)});
  EXPECT_EQ(k.keys.read_key(), Key::of_byte('1'));
  EXPECT_EQ(k.keys.read_key(), Key::of_byte('2'));
}

// The suspend key typed during a tune's wait stops the program there,
// giving back the cursor shape the terminal answered just before it in the
// same read; the key after it is read once the program continues.
TEST(TuneWaits, TheSuspendKeyStopsTheWaitWithTheAnswerBeforeItGivenBack) {
  Pty pty;
  const TerminalProfile profile = terminal_profile("xterm-256color", false);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);  // a group of its own, not orphaned: SIGTSTP stops it
    SignalHub signals;
    PosixTerminal terminal({pty.slave, pty.slave, "xterm-256color", "UTF-8"});
    TerminalKeys keys(terminal, signals, [&terminal](const TerminalReply& r) { terminal.take_reply(r); });
    TuneWaits waits(signals, keys);
    while (!signals.take_resize()) waits.wait();  // as a tune waits, until continued
    _exit(keys.read_key() == Key::of_byte('k') ? 0 : 2);
  }
  ASSERT_EQ(pty.read_until_ends_with("\x1bP$q q\x1b\\"), opening_bytes(profile, true, true));
  pty.type("\x1bP1$r5 q\x1b\\\x1ak");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  const std::string restore = restore_bytes(profile, 5);
  EXPECT_EQ(pty.read_until_ends_with(restore), restore);
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "2: not the key typed after the stop";
}

// The answers to the start's queries may still sit unread when the run
// ends: the last discard before the restore takes them, so the shape found
// is given back, and the colour (ours set on its answer) too.
TEST(TerminalKeys, AnswersUnreadAtTheEndAreTakenByTheDiscardBeforeTheRestore) {
  Keyboard k("xterm-256color");
  const TerminalProfile profile = terminal_profile("xterm-256color", false);
  ASSERT_EQ(k.pty.output_so_far(), opening_bytes(profile, true, true));
  const std::string typed = "\x1b]12;rgb:FFFF/0000/8080\x1b\\\x1bP1$r4 q\x1b\\x";
  k.pty.type(typed);
  ASSERT_TRUE(k.pty.wait_typed_count(static_cast<int>(typed.size())));
  k.keys.discard_keys();
  k.terminal.restore();
  EXPECT_EQ(k.pty.output_so_far(), profile.cursor_colour + restore_bytes(profile, 4, "rgb:ffff/0000/8080"));
}

TEST(TerminalKeys, KeyWaitingAndDiscard) {
  Keyboard k;
  EXPECT_FALSE(k.keys.key_waiting());
  k.pty.type("abc");
  ASSERT_TRUE(k.pty.wait_typed_count(3));
  EXPECT_TRUE(k.keys.key_waiting());
  EXPECT_EQ(k.keys.read_key(), Key::of_byte('a'));  // "bc" now queued in the decoder
  k.keys.discard_keys();
  EXPECT_FALSE(k.keys.key_waiting());
  k.pty.type("z");
  EXPECT_EQ(k.keys.read_key(), Key::of_byte('z'));
}

// The main thread blocks the signals, so each is handled on the sender's
// thread and only the hub's wake pipe can end the wait. A wait that does not
// end is unstuck with a typed key, which then fails the expectation.
TEST(TerminalKeys, SignalsWakeTheKeyWait) {
  const pid_t me = testing::current_thread_id();
  {
    Keyboard k;
    testing::SignalsBlockedHere blocked({SIGWINCH});
    testing::WhenWaiting sender(
        me,
        [&] {
          winsize ws{};
          ws.ws_row = 30;
          ws.ws_col = 100;
          ioctl(k.pty.slave, TIOCSWINSZ, &ws);
          kill(getpid(), SIGWINCH);
        },
        [&] { k.pty.type("!"); });
    EXPECT_EQ(k.keys.read_key(), Key::of_resize(30, 100))
        << "a resize comes out of the wait, with the new size";
    sender.finish();
    k.pty.type("k");
    EXPECT_EQ(k.keys.read_key(), Key::of_byte('k')) << "and is reported once";
  }
  {
    Keyboard k;
    testing::SignalsBlockedHere blocked({SIGINT});
    testing::WhenWaiting sender(
        me, [] { kill(getpid(), SIGINT); }, [&] { k.pty.type("!"); });
    EXPECT_EQ(k.keys.read_key().kind, Key::Kind::break_key);
  }
  for (int signo : {SIGTERM, SIGHUP}) {
    Keyboard k;
    testing::SignalsBlockedHere blocked({signo});
    testing::WhenWaiting sender(
        me, [signo] { kill(getpid(), signo); }, [&] { k.pty.type("!"); });
    EXPECT_EQ(caught_termination([&] { k.keys.read_key(); }), signo);
  }
}

// The key is already there when SIGINT comes, yet the break is read first. The next read giving
// `a` shows both that the key was kept and that the interrupt was not reported twice.
TEST(TerminalKeys, InterruptComesBeforeTypedKeysAndIsTakenOnce) {
  Keyboard k;
  k.pty.type("a");
  ASSERT_TRUE(k.pty.wait_typed_arrived());
  kill(getpid(), SIGINT);
  EXPECT_TRUE(k.keys.key_waiting());
  EXPECT_EQ(k.keys.read_key().kind, Key::Kind::break_key);
  EXPECT_EQ(k.keys.read_key(), Key::of_byte('a'));
}

TEST(TerminalKeys, HangupEndsLikeSighup) {
  Keyboard k;
  close(k.pty.master);
  // Marks the master as closed, so that the destructor does not close the same number again.
  k.pty.master = -1;
  EXPECT_EQ(caught_termination([&] { k.keys.read_key(); }), SIGHUP);
}

TEST(TerminalKeys, PauseKeepsKeysAndResizeAndEndsOnTermination) {
  Keyboard k;
  k.pty.type("q");
  ASSERT_TRUE(k.pty.wait_typed_arrived());
  kill(getpid(), SIGWINCH);
  k.keys.pause_for(std::chrono::milliseconds(20));
  ASSERT_EQ(k.keys.read_key().kind, Key::Kind::resize) << "the key wait's resize comes after its pause";
  EXPECT_EQ(k.keys.read_key(), Key::of_byte('q'));

  testing::SignalsBlockedHere blocked({SIGTERM});
  testing::WhenWaiting sender(
      testing::current_thread_id(), [] { kill(getpid(), SIGTERM); },
      [] {
        ADD_FAILURE() << "the pause did not end on SIGTERM";
        _exit(1);
      });
  EXPECT_EQ(caught_termination([&] { k.keys.pause_for(std::chrono::minutes(10)); }), SIGTERM);
}

// An end set to -1 is closed. A test can therefore close the write end early to give the reader
// its end of input, and the destructor will not close it twice.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    if (read_end >= 0) close(read_end);
    close_write();
  }
  void close_write() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
};

TEST(StreamKeys, EveryByteIsAKeyThenTheEndForGood) {
  SignalHub signals;
  Pipe in;
  // Four bytes fit in the pipe's buffer, so this write does not block although nobody reads yet.
  ASSERT_EQ(write(in.write_end, "a\x7f\x1b\r", 4), 4);
  in.close_write();
  StreamKeys keys(in.read_end, signals);
  // Unlike at a terminal, 0x7F stays 0x7F and ESC is a plain byte.
  for (std::uint8_t byte : {std::uint8_t{'a'}, std::uint8_t{0x7F}, std::uint8_t{0x1B}, std::uint8_t{0x0D}}) {
    EXPECT_EQ(keys.read_key(), Key::of_byte(byte)) << int(byte);
  }
  EXPECT_EQ(keys.read_key().kind, Key::Kind::end_of_input);
  EXPECT_EQ(keys.read_key().kind, Key::Kind::end_of_input);
}

TEST(StreamKeys, ReadErrorIsTheEndUnlessTerminationCameFirst) {
  SignalHub signals;
  const int directory = open("/", O_RDONLY | O_DIRECTORY);  // read() fails with EISDIR
  ASSERT_GE(directory, 0);
  {
    StreamKeys keys(directory, signals);
    EXPECT_EQ(keys.read_key().kind, Key::Kind::end_of_input);
  }
  {
    // A fresh source, as the first has already reached its end. SIGTERM is pending before the read
    // is tried, so it must win over the read error.
    StreamKeys keys(directory, signals);
    kill(getpid(), SIGTERM);
    EXPECT_EQ(caught_termination([&] { keys.read_key(); }), SIGTERM);
  }
  close(directory);
}

TEST(StreamKeys, SignalsWakeABlockedRead) {
  SignalHub signals;
  Pipe in;  // the write end stays open: the read blocks
  StreamKeys keys(in.read_end, signals);
  const pid_t me = testing::current_thread_id();
  // Covers both senders below. They inherit this mask but clear it on their own threads, where the
  // handlers then run.
  testing::SignalsBlockedHere blocked({SIGINT, SIGTERM});
  {
    testing::WhenWaiting sender(
        me, [] { kill(getpid(), SIGINT); },
        [&] { [[maybe_unused]] const ssize_t n = write(in.write_end, "!", 1); });
    EXPECT_EQ(keys.read_key().kind, Key::Kind::break_key);
  }
  {
    // Same hub and source as before: the break taken above must leave nothing behind that would
    // end this wait early.
    testing::WhenWaiting sender(
        me, [] { kill(getpid(), SIGTERM); },
        [&] { [[maybe_unused]] const ssize_t n = write(in.write_end, "!", 1); });
    EXPECT_EQ(caught_termination([&] { keys.read_key(); }), SIGTERM);
  }
}

}  // namespace
}  // namespace tvg
