// The end-to-end harness itself, proven on /bin/sh and standard tools so
// that a failure of the program's tests is the program's and not the
// harness's: screen, cursor, bells, colours, exit status, attributes and
// the redirected runs.
#include <termios.h>

#include <gtest/gtest.h>

#include <csignal>

#include "support/cp437.hpp"
#include "support/pty_session.hpp"
#include "support/stream_run.hpp"
#include "support/temp_dir.hpp"

namespace tvg::test {
namespace {

// The script is one argument of /bin/sh -c. The options are returned rather than a session, so
// that a test can still set size, environment or redirection before the program starts.
PtyOptions shell(std::string script) {
  PtyOptions options;
  options.program.argv = {"/bin/sh", "-c", std::move(script)};
  return options;
}

TEST(PtyHarness, ScreenCursorAndBellFollowTheOutput) {
  // Row 3 column 5 leaves four blanks, hello takes columns 5 to 9, and the octal bytes are the
  // UTF-8 of ╔ at column 11, so the cursor rests at column 12. The read keeps the shell alive
  // while the screen is checked.
  PtySession s(
      shell(R"(printf '\033[2J\033[3;5Hhello \342\225\224\033[4 q\033[?25l\a\a'; read x; echo "got:$x")"));
  ASSERT_TRUE(s.wait_for_row(3, "    hello ╔"));
  // The bells are the last bytes printed, so once both have counted, the cursor's shape and
  // visibility set before them are settled too.
  ASSERT_TRUE(s.wait_for([&] { return s.bells() == 2; }, "two bells"));
  EXPECT_EQ(s.cursor(), (CursorPos{3, 12}));
  EXPECT_FALSE(s.cursor_visible());
  EXPECT_EQ(s.cursor_shape(), CursorShape::underline);
  EXPECT_FALSE(s.cursor_blink());
  EXPECT_EQ(s.cell(3, 11).chars, U"╔");

  s.send("abc\r");  // cooked mode: the line discipline echoes and ends the line
  ASSERT_TRUE(s.wait_for_text("got:abc"));
  EXPECT_EQ(s.wait_for_exit(), ExitStatus::code(0));
  EXPECT_NE(s.raw_output().find("hello"), std::string::npos);
}

TEST(PtyHarness, InitialCursorIsTheEmulatorsDefault) {
  PtySession s(shell("exit 0"));
  EXPECT_EQ(s.initial_cursor_shape(), CursorShape::block);
  EXPECT_TRUE(s.initial_cursor_blink());
  EXPECT_EQ(s.wait_for_exit(), ExitStatus::code(0));
  EXPECT_TRUE(s.cursor_visible());
}

TEST(PtyHarness, ReportsExitCodesAndSignals) {
  // $$ is the shell's own pid, so the second script dies by the signal itself. That must be told
  // apart from an ordinary exit with code 143.
  struct Case {
    const char* script;
    ExitStatus expected;
  } cases[] = {
      {"exit 7", ExitStatus::code(7)},
      {"kill -TERM $$", ExitStatus::signalled(SIGTERM)},
  };
  for (const auto& c : cases) {
    PtySession s(shell(c.script));
    EXPECT_EQ(s.wait_for_exit(), c.expected) << c.script;
  }
}

TEST(PtyHarness, SignalReachesTheProgram) {
  // The trap is set before "ready" is printed, so the signal cannot meet the default action. The
  // shell runs a trap only after its foreground command ends, hence the short sleeps.
  PtySession s(shell("trap 'echo caught; exit 3' TERM; echo ready; while :; do sleep 0.05; done"));
  ASSERT_TRUE(s.wait_for_text("ready"));
  s.signal(SIGTERM);
  EXPECT_EQ(s.wait_for_exit(), ExitStatus::code(3));
  // With no time to wait, this passes only if the last output was already on the screen when the
  // exit was reported.
  EXPECT_TRUE(s.wait_for_text("caught", Duration{0}));
}

TEST(PtyHarness, EnvironmentDirectoryAndSize) {
  TempDir dir;
  // The format ends in a bar without a newline, so pwd completes row 1. ${LC_ALL-unset} tells an
  // unset variable from an empty one. The tty test comes last and so sets the exit status: without
  // a terminal on stdin it would be 1.
  PtyOptions options = shell(
      R"(printf '%s|%s|%s|%s|' "$TERM" "$LANG" "$EXTRA" "${LC_ALL-unset}"; pwd; stty size; [ -t 0 ] && echo tty)");
  options.program.env = {{"EXTRA", "yes"}, {"LC_ALL", "C"}};
  options.program.cwd = dir.path();
  options.rows = 30;
  options.cols = 100;
  PtySession s(options);
  ASSERT_EQ(s.wait_for_exit(), ExitStatus::code(0)) << s.dump();
  // LC_* from the test's environment are removed, but an explicit one stays.
  EXPECT_EQ(s.row_text(1), "xterm-256color|C.UTF-8|yes|C|" + dir.path().string());
  EXPECT_EQ(s.row_text(2), "30 100");
  EXPECT_EQ(s.row_text(3), "tty");
}

TEST(PtyHarness, ResizeReachesTheProgramAndTheEmulator) {
  // If the trapped signal ends the first read, the second still keeps the shell running.
  PtySession s(shell("trap 'stty size' WINCH; echo ready; read x; read y"));
  ASSERT_TRUE(s.wait_for_text("ready"));
  s.resize(30, 100);
  EXPECT_TRUE(s.wait_for_text("30 100"));
  EXPECT_EQ(s.rows(), 30);
  EXPECT_EQ(s.row_text(30), "");
}

TEST(PtyHarness, StandardOutputCanGoToAPipe) {
  PtyOptions options =
      shell("echo to-pipe; [ -t 1 ] || echo 'stdout no tty' >&2; [ -t 0 ] && echo 'stdin tty' >&2");
  // Only descriptor 1 leaves the terminal. The script therefore reports on stderr, which still
  // reaches the screen.
  options.stdout_to_pipe = true;
  PtySession s(options);
  ASSERT_EQ(s.wait_for_exit(), ExitStatus::code(0));
  // A bare \n: the bytes did not pass a terminal, which would have made it \r\n.
  EXPECT_EQ(s.stdout_bytes(), "to-pipe\n");
  EXPECT_EQ(s.row_text(1), "stdout no tty");
  EXPECT_EQ(s.row_text(2), "stdin tty");
}

TEST(PtyHarness, LeftoverInputIsWhatTheProgramDidNotRead) {
  // Without canonical mode a read returns as soon as a byte is there. In line mode "abcd" would be
  // held back for want of a line end. dd takes exactly two single bytes, a and b.
  PtySession s(shell("stty -icanon min 1; dd bs=1 count=2 2>/dev/null >/dev/null; stty icanon"));
  s.send("abcd");
  ASSERT_EQ(s.wait_for_exit(), ExitStatus::code(0));
  EXPECT_EQ(s.leftover_input(), "cd");
}

TEST(PtyHarness, CellColoursAndPen) {
  PtySession s(shell(R"(printf '\033[37;40mA\033[31;42mB\033[0mC'; read x)"));
  ASSERT_TRUE(s.wait_for_row(1, "ABC"));
  EXPECT_EQ(s.cell(1, 1).fg, 7);
  EXPECT_EQ(s.cell(1, 1).bg, 0);
  EXPECT_EQ(s.cell(1, 2).fg, 1);
  EXPECT_EQ(s.cell(1, 2).bg, 2);
  // -1 is the default colour, kept apart from an explicit 7 or 0.
  EXPECT_EQ(s.cell(1, 3).fg, -1);
  EXPECT_TRUE(s.pen_colours_default());
  s.send("\r");
  EXPECT_EQ(s.wait_for_exit(), ExitStatus::code(0));
}

TEST(PtyHarness, TerminalAttributesBeforeAndAfter) {
  {
    PtySession s(shell("true"));
    ASSERT_EQ(s.wait_for_exit(), ExitStatus::code(0));
    EXPECT_TRUE(attributes_as_before(s));
    // Shows that real attributes were captured, so the comparison above was not between two blank
    // structures.
    EXPECT_TRUE(s.termios_before().c_lflag & ECHO);
  }
  {
    // Nothing restores the mode, so the change outlives the shell. Turning off echo alone already
    // alters c_lflag, the field the message must name.
    PtySession s(shell("stty raw -echo"));
    ASSERT_EQ(s.wait_for_exit(), ExitStatus::code(0));
    ASSERT_TRUE(s.termios_after().has_value());
    auto result = attributes_as_before(s);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("c_lflag"), std::string::npos) << result.message();
  }
}

TEST(PtyHarness, WaitFailsWithTheScreenWhenNothingComes) {
  PtySession s(shell("echo something; read x"));
  ASSERT_TRUE(s.wait_for_text("something"));
  auto result = s.wait_for_text("never shown", Duration{200});
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find(" 1|something"), std::string::npos) << result.message();
  // The program is still blocked in its read, and a wait that runs out gives the empty status,
  // neither a code nor a signal.
  EXPECT_EQ(s.wait_for_exit(Duration{100}), ExitStatus{});

  PtySession ended(shell("echo bye"));
  auto start = std::chrono::steady_clock::now();
  auto late = ended.wait_for_text("never shown", Duration{10000});
  EXPECT_FALSE(late);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "no wait once it has ended";
  // The message must name the program's end as the reason, not a deadline that ran out.
  EXPECT_NE(std::string(late.message()).find("ended"), std::string::npos) << late.message();
}

TEST(PtyHarness, WaitForChangeIgnoresTheStateAlreadyShown) {
  PtySession s(shell("printf 'prompt? '; read x; printf 'prompt? '; read y"));
  ASSERT_TRUE(s.wait_for_row(1, "prompt?"));
  // Taken before the key is sent. Taken later, it might already hold the second prompt, and no
  // change would follow.
  auto before = s.snapshot();
  s.send("\r");
  ASSERT_TRUE(s.wait_for_change(
      before, [&] { return s.row_text(2) == "prompt?"; }, "the second prompt"));
  s.send("\r");
  EXPECT_EQ(s.wait_for_exit(), ExitStatus::code(0));
}

TEST(PtyHarness, CursorShapeAloneIsAChange) {
  // No echo: the shape is the only thing the Enter changes.
  PtySession s(shell("stty -echo; printf 'x'; read a; printf '\\033[4 q'; read b"));
  ASSERT_TRUE(s.wait_for_row(1, "x"));
  auto before = s.snapshot();
  s.send("\r");
  // The condition is always true, so the wait depends on the change alone.
  EXPECT_TRUE(s.wait_for_change(
      before, [] { return true; }, "the new cursor shape"));
  EXPECT_EQ(s.cursor_shape(), CursorShape::underline);
  s.send("\r");
  EXPECT_EQ(s.wait_for_exit(), ExitStatus::code(0));
}

TEST(PtyHarness, KilledWhenTheSessionEndsEarly) {
  pid_t pid;
  {
    PtySession s(shell("echo up; while :; do sleep 1; done"));
    ASSERT_TRUE(s.wait_for_text("up"));
    pid = s.pid();
  }
  // Signal 0 only asks whether the process exists. An unreaped zombie would still answer with 0.
  EXPECT_NE(kill(pid, 0), 0);  // reaped, so the pid no longer names our child
}

StreamOptions command(std::vector<std::string> argv, std::string input = {}) {
  StreamOptions options;
  options.program.argv = std::move(argv);
  options.input = std::move(input);
  return options;
}

TEST(StreamHarness, BytesPassThroughBothWays) {
  // The length is given because the text holds a NUL, at which a plain literal would stop after
  // "abc".
  std::string bytes("abc\0\xff\r\n", 7);
  for (auto kind : {StreamOptions::InputKind::pipe, StreamOptions::InputKind::file}) {
    auto options = command({"cat"}, bytes);
    options.input_kind = kind;
    auto result = run_stream(options);
    EXPECT_EQ(result.status, ExitStatus::code(0));
    EXPECT_EQ(result.out, bytes);
  }
}

TEST(StreamHarness, InputKindAndTerminalAreAsAsked) {
  // Opening /dev/tty works only with a controlling terminal. It is tried in a subshell because a
  // failed redirection on the special builtin ":" may end the shell that runs it.
  const std::string probe =
      "if [ -p /dev/stdin ]; then echo pipe; elif [ -f /dev/stdin ]; then echo file; fi;"
      "if (: </dev/tty) 2>/dev/null; then echo tty; else echo no-tty; fi; echo err >&2; exit 4";
  auto piped = run_stream(command({"/bin/sh", "-c", probe}));
  EXPECT_EQ(piped.out, "pipe\nno-tty\n");
  EXPECT_EQ(piped.err, "err\n");
  EXPECT_EQ(piped.status, ExitStatus::code(4));

  auto options = command({"/bin/sh", "-c", probe}, "x");
  options.input_kind = StreamOptions::InputKind::file;
  EXPECT_EQ(run_stream(options).out, "file\nno-tty\n");
}

TEST(StreamHarness, LargeOutputAndUnreadInputDoNotBlock) {
  // More than a Linux pipe holds by default (65536 bytes), so the output must be drained while the
  // program runs.
  auto big = run_stream(command({"head", "-c", "300000", "/dev/zero"}));
  EXPECT_EQ(big.out.size(), 300000u);
  // One MiB that is never read: the writer must give up once the reader is gone, and still report
  // the exit code.
  auto unread = run_stream(command({"/bin/sh", "-c", "exit 3"}, std::string(1 << 20, 'x')));
  EXPECT_EQ(unread.status, ExitStatus::code(3));
}

TEST(StreamHarness, DeadlineEndsAProgramThatHangs) {
  auto options = command({"sleep", "30"});
  options.deadline = Duration{200};
  EXPECT_EQ(run_stream(options).status, ExitStatus{});
}

TEST(StreamHarness, WorkingDirectoryAndEnvironment) {
  TempDir dir;
  auto options = command({"/bin/sh", "-c", "pwd; echo $LANG $EXTRA"});
  options.program.cwd = dir.path();
  options.program.env = {{"EXTRA", "on"}};
  EXPECT_EQ(run_stream(options).out, dir.path().string() + "\nC.UTF-8 on\n");
}

TEST(Cp437, ConvertsBothWays) {
  // Byte 01 becomes its picture ☺, not a control character.
  EXPECT_EQ(cp437_to_utf8("\xC9\xCD\xBB \x92\x9F\xAD\xEE\x01\xDB"), "╔═╗ Æƒ¡ε☺█");
  EXPECT_EQ(utf8_to_cp437("╔═╗ Æƒ¡ε☺█"), "\xC9\xCD\xBB \x92\x9F\xAD\xEE\x01\xDB");
  EXPECT_EQ(utf8_to_cp437("GAMÉS"), "GAM\x90S");
  // The euro sign has no CP437 code and is refused, not replaced.
  EXPECT_THROW(utf8_to_cp437("€"), std::invalid_argument);
}

TEST(TempDirectory, RemovedWithItsContents) {
  std::filesystem::path kept;
  {
    TempDir dir;
    kept = dir.path();
    write_file(dir / "f", std::string("a\0b", 3));
    EXPECT_EQ(read_file(dir / "f"), std::string("a\0b", 3));
    EXPECT_FALSE(read_file(dir / "missing"));
    std::filesystem::create_directory(dir / "d");
    // On Linux a directory can be opened for reading and fails only at the read. It must give no
    // value, not an empty string.
    EXPECT_FALSE(read_file(dir / "d"));
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace tvg::test

namespace tvg::test {
namespace {

TEST(StreamHarness, FileSizeLimitMakesWritesFail) {
  TempDir dir;
  StreamOptions options;
  // Of the 5000 bytes the first 1000 fit. Then head is killed by SIGXFSZ or, where that is
  // ignored, sees its write fail, so the test only rules out status 0. The limit concerns regular
  // files, so the output pipe is unaffected.
  options.program.argv = {"/bin/sh", "-c", "head -c 5000 /dev/zero > big; echo $?; wc -c < big"};
  options.program.cwd = dir.path();
  options.program.file_size_limit = 1000;
  auto result = run_stream(options);
  EXPECT_NE(result.out.substr(0, 2), "0\n") << result.out;
  EXPECT_NE(result.out.find("1000"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace tvg::test
