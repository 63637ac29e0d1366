// A program run in a pseudo-terminal whose output is read through libvterm,
// the terminal emulator the tests take as their oracle. A pump thread feeds
// the emulator as output arrives; the waits block until the screen shows
// what the test expects or a deadline passes.
#pragma once

#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.hpp"

struct VTerm;
struct VTermScreen;

namespace tvg::test {

struct PtyOptions {
  ProgramLaunch program;
  int rows = 25;
  int cols = 80;
  // Standard output to a pipe instead of the terminal (as `prog > file`);
  // standard input and error stay on the terminal.
  bool stdout_to_pipe = false;
  // The answer to the cursor-colour query (OSC 12 ; ?), an "rgb:..." text;
  // empty: none, as libvterm itself gives none.
  std::string cursor_colour_answer;
};

// libvterm's cursor shapes (DECSCUSR 1-2 block, 3-4 underline, 5-6 bar).
enum class CursorShape { block = 1, underline = 2, bar = 3 };
std::ostream& operator<<(std::ostream& out, CursorShape shape);

struct CursorPos {
  int row = 0;  // 1-based
  int col = 0;  // 1-based
  friend bool operator==(const CursorPos&, const CursorPos&) = default;
};
std::ostream& operator<<(std::ostream& out, const CursorPos& pos);

// One cell: its code points and colours as palette indexes (-1: the
// terminal's default colour, -2: a direct RGB colour).
struct Cell {
  std::u32string chars;  // empty for a cell never written or erased
  int fg = -1;
  int bg = -1;
};

// The screen's text and cursor at one moment, to wait for a change.
struct ScreenSnapshot {
  std::string text;
  CursorPos cursor;
  bool cursor_visible = true;
  int cursor_shape = 0;
  friend bool operator==(const ScreenSnapshot&, const ScreenSnapshot&) = default;
};

class PtySession {
 public:
  explicit PtySession(const PtyOptions& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t pid() const { return pid_; }
  // The terminal's foreground process group (a job a shell started).
  pid_t foreground_group() const;
  int rows() const { return rows_; }
  int cols() const { return cols_; }

  // Writes bytes to the terminal's input, as typed keys.
  void send(std::string_view bytes);
  // Sends a signal to the program if it is still running.
  void signal(int sig);
  // Gives the terminal a new size, as a window resize does: the kernel sends
  // SIGWINCH to the program, and the emulator takes the new size too.
  void resize(int rows, int cols);

  // Waits until pred() holds; pred runs with the screen locked and may call
  // any reader below. Fails at the deadline, or at once when the program has
  // ended with pred() still false; the message names `what` and shows the
  // screen.
  ::testing::AssertionResult wait_for(const std::function<bool()>& pred, std::string_view what,
                                      Duration deadline = kDefaultDeadline);
  // Some row contains the text (UTF-8).
  ::testing::AssertionResult wait_for_text(std::string_view text, Duration deadline = kDefaultDeadline);
  // Row `row` (1-based) reads exactly `text`, trailing blanks ignored.
  ::testing::AssertionResult wait_for_row(int row, std::string_view text,
                                          Duration deadline = kDefaultDeadline);
  ::testing::AssertionResult wait_for_cursor(CursorPos pos, Duration deadline = kDefaultDeadline);
  // Waits until the screen differs from the snapshot and then pred() holds.
  ::testing::AssertionResult wait_for_change(const ScreenSnapshot& since, const std::function<bool()>& pred,
                                             std::string_view what, Duration deadline = kDefaultDeadline);
  // The program's end; Kind::running if it has not ended by the deadline.
  // All output written before the end has been read when it returns.
  ExitStatus wait_for_exit(Duration deadline = kDefaultDeadline);

  // Readers. Rows and columns are 1-based.
  std::string row_text(int row) const;      // UTF-8, trailing blanks dropped
  std::u32string row_chars(int row) const;  // one code point per cell, blank for empty cells
  std::string screen_text() const;          // every row, each followed by '\n'
  std::string dump() const;                 // numbered rows and cursor state, for messages
  ScreenSnapshot snapshot() const;
  Cell cell(int row, int col) const;
  CursorPos cursor() const;
  bool cursor_visible() const;
  CursorShape cursor_shape() const;
  bool cursor_blink() const;
  // The cursor colour last set (OSC 12); empty: the terminal's own, never
  // set or reset since (OSC 112).
  std::string cursor_colour() const;
  CursorShape initial_cursor_shape() const { return initial_shape_; }
  bool initial_cursor_blink() const { return initial_blink_; }
  bool alternate_screen() const;
  int bells() const;
  // When the bytes of each bell so far were read from the terminal.
  std::vector<std::chrono::steady_clock::time_point> bell_times() const;
  // When byte `offset` of raw_output() was read; nothing if it has not come.
  std::optional<std::chrono::steady_clock::time_point> arrival_of(std::size_t offset) const;
  // True when the pen's colours (for the next text written) are the
  // terminal's defaults.
  bool pen_colours_default() const;
  std::string raw_output() const;
  // What the program wrote to its standard output when it goes to a pipe.
  std::string stdout_bytes() const;

  // The slave's attributes when the session was made, and when the program
  // ended.
  const termios& termios_before() const { return termios_before_; }
  std::optional<termios> termios_after() const;
  // The slave's attributes now.
  termios termios_now() const;
  // After the program has ended: the input it left unread, which the shell
  // would get next. Ends that input with a line end and reads the line
  // back from the terminal; the line end is not returned.
  std::string leftover_input();
  std::optional<ExitStatus> exit_status() const;

 private:
  void pump();
  void read_available();  // with the lock not held
  void read_stdout_pipe();
  void reap();
  std::string dump_locked() const;

  int rows_;
  int cols_;
  int master_ = -1;
  int slave_ = -1;
  int wake_read_ = -1;
  int wake_write_ = -1;
  int exit_notifier_ = -1;
  int stdout_read_ = -1;
  pid_t pid_ = -1;

  termios termios_before_{};
  std::optional<termios> termios_after_;
  std::optional<ExitStatus> exit_status_;

  mutable std::recursive_mutex mutex_;
  std::condition_variable_any changed_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string raw_;
  std::string stdout_;
  bool cursor_visible_ = true;
  CursorShape shape_ = CursorShape::block;
  bool blink_ = true;
  bool altscreen_ = false;
  std::string cursor_colour_answer_;
  std::string cursor_colour_;
  std::string osc_string_;  // an OSC sequence's string as its fragments come
  // Each read's end offset in raw_ and the instant it returned.
  std::vector<std::pair<std::size_t, std::chrono::steady_clock::time_point>> arrivals_;
  std::vector<std::chrono::steady_clock::time_point> bell_times_;
  CursorShape initial_shape_ = CursorShape::block;
  bool initial_blink_ = true;

  std::thread pump_thread_;

  friend struct VTermCallbacks;
};

// Compares the four flag words and the control characters; the message
// lists every field that differs.
::testing::AssertionResult same_terminal_attributes(const termios& expected, const termios& actual);
// The program has ended and left the terminal's attributes as they were
// when the session was made.
::testing::AssertionResult attributes_as_before(const PtySession& session);

// UTF-8 encoding of code points.
std::string to_utf8(std::u32string_view text);

}  // namespace tvg::test
