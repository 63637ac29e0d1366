// The pty session: openpty, the child on the slave as its controlling
// terminal, and a pump thread that reads the master into libvterm under one
// lock. The emulator's answers to queries (the cursor-style query, as xterm
// answers it, and where the options give one, the cursor colour's) go back
// to the program as terminal input.
#include "support/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tvg::test {

// Runs a program on a pseudo-terminal and feeds its output to libvterm, so that tests can ask what
// the screen shows. The constructor sets up the pty and the emulator, starts the child and last of
// all the pump thread. The pump reads the master, adds to raw_ and the emulator under mutex_, and
// notifies changed_. The waits sleep on changed_ and evaluate the readers under that same
// recursive lock. When the child ends, reap() drains its output before it sets exit_status_, so
// whoever sees the status also sees the output. The destructor stops the pump before it frees what
// the pump uses.
std::ostream& operator<<(std::ostream& out, CursorShape shape) {
  switch (shape) {
    case CursorShape::block: return out << "block";
    case CursorShape::underline: return out << "underline";
    case CursorShape::bar: return out << "bar";
  }
  // settermprop() casts libvterm's number unchecked, so a value outside the enum can get here and
  // is printed as its number.
  return out << "shape " << static_cast<int>(shape);
}

std::ostream& operator<<(std::ostream& out, const CursorPos& pos) {
  return out << "row " << pos.row << " column " << pos.col;
}

// Picks the sequence length by the size of the code point, then spreads its bits six to a
// continuation byte. U+00C6 gives 0xC0 | 3 and 0x80 | 6, so C3 86; U+2554 gives E2 95 94.
std::string to_utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    auto u = static_cast<std::uint32_t>(c);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// The C callbacks libvterm calls, with the session as their user pointer; a friend struct, as they
// write private fields. They take no lock themselves: they run inside vterm_input_write(), where
// read_available() holds mutex_, or in the constructor before the pump thread exists.
struct VTermCallbacks {
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* s = static_cast<PtySession*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE: s->cursor_visible_ = value->boolean != 0; break;
      case VTERM_PROP_CURSORBLINK: s->blink_ = value->boolean != 0; break;
      // The enumerators have libvterm's own numbers, so a cast is enough.
      case VTERM_PROP_CURSORSHAPE: s->shape_ = static_cast<CursorShape>(value->number); break;
      case VTERM_PROP_ALTSCREEN: s->altscreen_ = value->boolean != 0; break;
      default: break;
    }
    return 1;
  }
  static int bell(void* user) {
    auto* s = static_cast<PtySession*>(user);
    // Called while the read that carried it is fed in, its arrival recorded.
    s->bell_times_.push_back(s->arrivals_.back().second);
    return 1;
  }
  // The OSC sequences libvterm leaves alone, as "12;?": the cursor colour's.
  static int osc_text(std::string_view text, void* user) {
    auto* s = static_cast<PtySession*>(user);
    // The query has to be tested before the "12;" prefix, which it shares; otherwise "?" would be
    // stored as a colour.
    if (text == "12;?") {
      // With no answer configured, 0 tells libvterm that the sequence was not handled, and the
      // program gets no reply.
      if (s->cursor_colour_answer_.empty()) return 0;
      const std::string reply = "\x1b]12;" + s->cursor_colour_answer_ + "\x1b\\";
      answer(reply.data(), reply.size(), user);
    } else if (text.starts_with("12;")) {
      // Drops the "12;", so "12;rgb:ff/00/00" stores "rgb:ff/00/00".
      s->cursor_colour_ = text.substr(3);
    } else if (text == "112") {
      s->cursor_colour_.clear();
    } else {
      return 0;
    }
    return 1;
  }
#if VTERM_VERSION_MAJOR == 0 && VTERM_VERSION_MINOR < 2
  // libvterm 0.1 (Debian 12) passes the sequence's text whole.
  static int osc(const char* command, size_t length, void* user) {
    return osc_text(std::string_view(command, length), user);
  }
#else
  // Later ones pass its number apart and its string in fragments.
  static int osc(int command, VTermStringFragment fragment, void* user) {
    auto* s = static_cast<PtySession*>(user);
    // The string is collected in the session, not in a local, because a sequence can be split
    // between two reads and so between two calls.
    if (fragment.initial) s->osc_string_.clear();
    s->osc_string_.append(fragment.str, fragment.len);
    if (!fragment.final) return 1;
    // Rebuilds the text form that osc_text() matches: command 12 with "?" becomes "12;?". Command
    // 112 with an empty string becomes "112" without a semicolon, or the reset would not be
    // recognised.
    return osc_text(std::to_string(command) + (s->osc_string_.empty() ? "" : ";" + s->osc_string_), user);
  }
#endif
  // Writes terminal replies to the master: both libvterm's own, as its output callback, and the
  // colour reply from osc_text(). During a session it runs on the pump thread with mutex_ held, so
  // it must not block; the master's O_NONBLOCK sees to that.
  static void answer(const char* bytes, size_t length, void* user) {
    const int master = static_cast<PtySession*>(user)->master_;
    while (length > 0) {
      const ssize_t n = ::write(master, bytes, length);
      if (n <= 0) return;  // a full input queue: a terminal would lose it too
      bytes += n;
      length -= static_cast<size_t>(n);
    }
  }
};

namespace {

// Members not set here stay null, and libvterm skips those events. The table has static storage
// because libvterm keeps the pointer, not a copy.
const VTermScreenCallbacks kScreenCallbacks = [] {
  VTermScreenCallbacks cb{};
  cb.settermprop = VTermCallbacks::settermprop;
  cb.bell = VTermCallbacks::bell;
  return cb;
}();

#if VTERM_VERSION_MAJOR == 0 && VTERM_VERSION_MINOR < 2
using VTermFallbacks = VTermParserCallbacks;
#else
using VTermFallbacks = VTermStateFallbacks;
#endif

const VTermFallbacks kFallbacks = [] {
  VTermFallbacks cb{};
  cb.osc = VTermCallbacks::osc;
  return cb;
}();

// The default test comes first because a default colour also carries an indexed or RGB type, and
// the later lines would report that instead. Text written after SGR 31 gives 1, a direct RGB
// colour gives -2.
int colour_index(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (!VTERM_COLOR_IS_INDEXED(&c)) return -2;
  return c.indexed.idx;
}

// openpty() has no close-on-exec option, so the flag is set afterwards. It keeps the child from
// inheriting the master.
void set_cloexec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

}  // namespace

PtySession::PtySession(const PtyOptions& options)
    : rows_(options.rows), cols_(options.cols), cursor_colour_answer_(options.cursor_colour_answer) {
  reserve_standard_descriptors();
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  // The size is passed at opening, so the child finds the right rows and columns the first time it
  // asks.
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) < 0)
    throw std::system_error(errno, std::generic_category(), "openpty");
  set_cloexec(master_);
  set_cloexec(slave_);
  // read_available() reads until EAGAIN and would hang on a blocking master once the output is
  // drained.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Taken before the child starts, so attributes_as_before() compares with a terminal the program
  // has not touched.
  tcgetattr(slave_, &termios_before_);
  // The destructor writes a byte to this pipe to get the pump out of a poll that may have no
  // timeout.
  int wake[2];
  if (pipe2(wake, O_CLOEXEC) < 0) throw std::runtime_error("pipe2");
  wake_read_ = wake[0];
  wake_write_ = wake[1];

  vterm_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, VTermCallbacks::answer, this);
  screen_ = vterm_obtain_screen(vterm_);
  // The callbacks must be in place before the reset below, which reports the cursor's starting
  // properties through settermprop().
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_set_unrecognised_fallbacks(screen_, &kFallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // Copied while no program output has been fed in yet, so these are the emulator's own defaults.
  initial_shape_ = shape_;
  initial_blink_ = blink_;

  ChildSetup setup;
  setup.stdin_fd = setup.stdout_fd = setup.stderr_fd = slave_;
  int stdout_write = -1;
  if (options.stdout_to_pipe) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) < 0) throw std::runtime_error("pipe2");
    stdout_read_ = out[0];
    stdout_write = out[1];
    // Only the read end is made non-blocking. The two ends have separate status flags, so the
    // program's own writes to the pipe still block as usual.
    fcntl(stdout_read_, F_SETFL, O_NONBLOCK);
    setup.stdout_fd = stdout_write;
  }
  setup.new_session = true;
  setup.controlling_tty = slave_;
  pid_ = start_child(options.program, setup);
  // The child has its own copy. While this one stayed open, read_stdout_pipe() would never see the
  // end of the pipe.
  if (stdout_write >= 0) close(stdout_write);
  exit_notifier_ = open_exit_notifier(pid_);
  // Started last because the pump uses pid_, the descriptors and vterm_, all of which have to be
  // set by then.
  pump_thread_ = std::thread([this] { pump(); });
}

PtySession::~PtySession() {
  bool running;
  {
    std::lock_guard lock(mutex_);
    running = !exit_status_.has_value();
  }
  // The kill only ends the program; the pump thread collects it in reap(), so it has to be still
  // running while this waits.
  if (running) {
    kill(pid_, SIGKILL);
    wait_for_exit(Duration{5000});
  }
  char byte = 0;
  [[maybe_unused]] const ssize_t woken = write(wake_write_, &byte, 1);  // a full pipe wakes the pump too
  // The join comes before the closes and vterm_free(), since the pump uses both until it returns.
  pump_thread_.join();
  {
    std::lock_guard lock(mutex_);
    // Reached without a status if the pump stopped before it reaped the child; this then collects
    // it.
    if (!exit_status_) waitpid(pid_, nullptr, 0);
  }
  // stdout_read_ is already -1 if the pump saw the end of the pipe, so it is not closed twice.
  for (int fd : {master_, slave_, wake_read_, wake_write_, exit_notifier_, stdout_read_})
    if (fd >= 0) close(fd);
  vterm_free(vterm_);
}

void PtySession::read_available() {
  char buffer[8192];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      // Taken before the lock, so that a test thread holding mutex_ does not make the bytes look
      // later than they were.
      const auto arrived = std::chrono::steady_clock::now();
      std::lock_guard lock(mutex_);
      raw_.append(buffer, static_cast<std::size_t>(n));
      // Recorded before the bytes are fed in, because bell() takes its time from arrivals_.back().
      // The offset is where the read ends: reads of 100 and then 50 bytes store 100 and 150.
      arrivals_.emplace_back(raw_.size(), arrived);
      vterm_input_write(vterm_, buffer, static_cast<std::size_t>(n));
      changed_.notify_all();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;  // EAGAIN: drained; EIO: no slave left
  }
}

void PtySession::read_stdout_pipe() {
  char buffer[8192];
  for (;;) {
    ssize_t n = read(stdout_read_, buffer, sizeof buffer);
    if (n > 0) {
      std::lock_guard lock(mutex_);
      stdout_.append(buffer, static_cast<std::size_t>(n));
      changed_.notify_all();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {  // every writer has closed it
      close(stdout_read_);
      // With -1, poll() ignores the entry, and pump() and the destructor skip the descriptor.
      stdout_read_ = -1;
    }
    return;
  }
}

// Runs on the pump thread and may be called while the program is still going. The status is set
// last because wait_for() gives up once it sees one, so output and attributes must be complete by
// then.
void PtySession::reap() {
  int status = 0;
  // WNOHANG makes this a mere look: a child that has not ended leaves everything as it was, and
  // pump() tries again later.
  if (waitpid(pid_, &status, WNOHANG) != pid_) return;
  // A read flushes the kernel's pending pty buffer work first, so this takes
  // every byte the program wrote before it ended.
  read_available();
  if (stdout_read_ >= 0) read_stdout_pipe();
  termios after{};
  // This process keeps slave_ open, so the attributes can still be read after the program has
  // gone.
  tcgetattr(slave_, &after);
  std::lock_guard lock(mutex_);
  termios_after_ = after;
  exit_status_ = ExitStatus::from_wait_status(status);
  changed_.notify_all();
}

// The thread's loop: each round waits for terminal output, a wake-up, piped output or the child's
// end. The descriptor list is rebuilt every time because stdout_read_ can turn to -1 in between.
void PtySession::pump() {
  bool ended = false;
  for (;;) {
    pollfd fds[4] = {{master_, POLLIN, 0},
                     {wake_read_, POLLIN, 0},
                     {stdout_read_, POLLIN, 0},
                     {exit_notifier_, POLLIN, 0}};
    // The notifier is last in the array, so a count of 3 leaves it out once the child's end has
    // been dealt with.
    nfds_t count = (!ended && exit_notifier_ >= 0) ? 4 : 3;
    // Without a notifier nothing announces the child's end, so the pump wakes every 10 ms to try
    // reap(). Otherwise it sleeps until a descriptor has something.
    int timeout = (!ended && exit_notifier_ < 0) ? 10 : -1;
    int ready = poll(fds, count, timeout);  // a negative fd (no pipe) is skipped
    // After EINTR the revents are still the zeros set above, so no descriptor is read in that
    // round.
    if (ready < 0 && errno != EINTR) return;
    if (fds[1].revents) return;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) read_available();
    if (stdout_read_ >= 0 && fds[2].revents) read_stdout_pipe();
    if (!ended && (exit_notifier_ < 0 || (count == 4 && fds[3].revents))) {
      reap();
      std::lock_guard lock(mutex_);
      // reap() may have found the child still running, so the recorded status decides, not the
      // call.
      ended = exit_status_.has_value();
    }
    if (fds[0].revents & (POLLHUP | POLLERR) && !(fds[0].revents & POLLIN) && ended) {
      // Nothing more can come; avoid spinning on a hung-up master.
      pollfd wake{wake_read_, POLLIN, 0};
      poll(&wake, 1, -1);
      return;
    }
  }
}

void PtySession::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The input queue is full. This waits up to a second for room and then lets the next write
    // decide, so send() blocks for as long as the program leaves its input unread.
    if (n < 0 && errno == EAGAIN) {
      pollfd out{master_, POLLOUT, 0};
      poll(&out, 1, 1000);
      continue;
    }
    throw std::system_error(errno, std::generic_category(), "write to pty");
  }
}

void PtySession::signal(int sig) {
  std::lock_guard lock(mutex_);
  if (!exit_status_) kill(pid_, sig);
}

// The lock is held throughout and the emulator is resized before the ioctl raises SIGWINCH. Output
// drawn for the new size therefore cannot be fed to an emulator that still has the old one.
void PtySession::resize(int rows, int cols) {
  std::lock_guard lock(mutex_);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  vterm_set_size(vterm_, rows, cols);
  rows_ = rows;
  cols_ = cols;
  ioctl(master_, TIOCSWINSZ, &size);
}

::testing::AssertionResult PtySession::wait_for(const std::function<bool()>& pred, std::string_view what,
                                                Duration deadline) {
  // The readers called by pred() lock mutex_ again, which is why it is recursive. The wait below
  // releases one level only, so a caller must not already hold the lock, or the pump could not get
  // in.
  std::unique_lock lock(mutex_);
  auto until = std::chrono::steady_clock::now() + deadline;
  // Besides every change of the screen, the predicate is looked at again
  // now and then, for state that no output announces (terminal attributes).
  const auto recheck = std::chrono::milliseconds(20);
  // pred() is tested before the deadline and the program's end, so a state that already holds
  // succeeds even if the program has ended.
  while (!pred()) {
    auto now = std::chrono::steady_clock::now();
    if (now >= until) {
      return ::testing::AssertionFailure() << "waited " << deadline.count() << " ms for " << what << "\n"
                                           << dump_locked();
    }
    // Once the program has ended and its output is read, nothing changes.
    if (exit_status_) {
      return ::testing::AssertionFailure() << "the program ended without showing " << what << "\n"
                                           << dump_locked();
    }
    changed_.wait_until(lock, std::min(until, now + recheck));
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult PtySession::wait_for_text(std::string_view text, Duration deadline) {
  return wait_for(
      [&] {
        // Each row is searched on its own, so a text that wraps onto the next row is not found.
        for (int r = 1; r <= rows_; ++r)
          if (row_text(r).find(text) != std::string::npos) return true;
        return false;
      },
      "the text \"" + std::string(text) + "\" on some row", deadline);
}

::testing::AssertionResult PtySession::wait_for_row(int row, std::string_view text, Duration deadline) {
  std::ostringstream what;
  what << "row " << row << " to read \"" << text << "\"";
  // row_text() has no trailing blanks, so an expected text that ends in a blank never matches.
  return wait_for([&] { return row_text(row) == text; }, what.str(), deadline);
}

::testing::AssertionResult PtySession::wait_for_cursor(CursorPos pos, Duration deadline) {
  std::ostringstream what;
  what << "the cursor at " << pos;
  return wait_for([&] { return cursor() == pos; }, what.str(), deadline);
}

::testing::AssertionResult PtySession::wait_for_change(const ScreenSnapshot& since,
                                                       const std::function<bool()>& pred,
                                                       std::string_view what, Duration deadline) {
  bool seen_change = false;
  return wait_for(
      [&] {
        // Once seen, the change stays seen, even if the screen returns to the snapshot. A change
        // undone between two looks goes unnoticed.
        if (!seen_change) seen_change = snapshot() != since;
        return seen_change && pred();
      },
      std::string("a change of the screen, then ") + std::string(what), deadline);
}

ExitStatus PtySession::wait_for_exit(Duration deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, deadline, [&] { return exit_status_.has_value(); });
  return exit_status_.value_or(ExitStatus{});
}

std::u32string PtySession::row_chars(int row) const {
  std::lock_guard lock(mutex_);
  std::u32string out;
  // A row outside 1 to rows() gives an empty string, not blanks.
  if (row < 1 || row > rows_) return out;
  for (int col = 0; col < cols_; ++col) {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col}, &c);
    if (c.chars[0] == 0) {
      out += U' ';
      continue;
    }
    // Combining marks share the cell of their base character, so one cell can add several code
    // points.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) out += static_cast<char32_t>(c.chars[i]);
    // Skips the cells a wide character covers: with width 2 at column 4, col becomes 5 here and 6
    // in the loop.
    if (c.width > 1) col += c.width - 1;
  }
  return out;
}

std::string PtySession::row_text(int row) const {
  std::u32string chars = row_chars(row);
  while (!chars.empty() && chars.back() == U' ') chars.pop_back();
  return to_utf8(chars);
}

std::string PtySession::screen_text() const {
  // Held over all rows, so that the text is of one moment and not a mix of two reads.
  std::lock_guard lock(mutex_);
  std::string out;
  for (int r = 1; r <= rows_; ++r) out += row_text(r) + "\n";
  return out;
}

ScreenSnapshot PtySession::snapshot() const {
  std::lock_guard lock(mutex_);
  return {screen_text(), cursor(), cursor_visible_, static_cast<int>(shape_)};
}

Cell PtySession::cell(int row, int col) const {
  std::lock_guard lock(mutex_);
  VTermScreenCell c{};
  // Callers count from 1, VTermPos from 0.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
  Cell out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i)
    out.chars += static_cast<char32_t>(c.chars[i]);
  out.fg = colour_index(c.fg, true);
  out.bg = colour_index(c.bg, false);
  return out;
}

CursorPos PtySession::cursor() const {
  std::lock_guard lock(mutex_);
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return {pos.row + 1, pos.col + 1};
}

bool PtySession::cursor_visible() const {
  std::lock_guard lock(mutex_);
  return cursor_visible_;
}

CursorShape PtySession::cursor_shape() const {
  std::lock_guard lock(mutex_);
  return shape_;
}

bool PtySession::cursor_blink() const {
  std::lock_guard lock(mutex_);
  return blink_;
}

std::string PtySession::cursor_colour() const {
  std::lock_guard lock(mutex_);
  return cursor_colour_;
}

// Needs no lock: the kernel is asked, through a descriptor that stays the same until the
// destructor.
pid_t PtySession::foreground_group() const { return tcgetpgrp(master_); }

bool PtySession::alternate_screen() const {
  std::lock_guard lock(mutex_);
  return altscreen_;
}

int PtySession::bells() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(bell_times_.size());
}

std::vector<std::chrono::steady_clock::time_point> PtySession::bell_times() const {
  std::lock_guard lock(mutex_);
  return bell_times_;
}

std::optional<std::chrono::steady_clock::time_point> PtySession::arrival_of(std::size_t offset) const {
  std::lock_guard lock(mutex_);
  // Finds the first read that ends beyond the offset. With ends 100 and 150, byte 99 belongs to
  // the first read and byte 100 to the second; byte 150 has not come yet.
  const auto read = std::ranges::upper_bound(arrivals_, offset, {}, [](const auto& a) { return a.first; });
  if (read == arrivals_.end()) return std::nullopt;
  return read->second;
}

// Looks at the pen and not at cells, so a colour left switched on shows even if nothing was
// written with it.
bool PtySession::pen_colours_default() const {
  std::lock_guard lock(mutex_);
  VTermState* state = vterm_obtain_state(vterm_);
  VTermValue fg{};
  VTermValue bg{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
  return VTERM_COLOR_IS_DEFAULT_FG(&fg.color) && VTERM_COLOR_IS_DEFAULT_BG(&bg.color);
}

std::string PtySession::raw_output() const {
  std::lock_guard lock(mutex_);
  return raw_;
}

std::string PtySession::stdout_bytes() const {
  std::lock_guard lock(mutex_);
  return stdout_;
}

std::optional<termios> PtySession::termios_after() const {
  std::lock_guard lock(mutex_);
  return termios_after_;
}

termios PtySession::termios_now() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

std::string PtySession::leftover_input() {
  // A running program could take the line end, or the input itself, before it is read back here.
  if (!exit_status()) throw std::logic_error("leftover_input: the program is still running");
  // In line mode the terminal hands out input only once a line is complete; this completes
  // whatever was left.
  send("\n");
  std::string line;
  auto until = std::chrono::steady_clock::now() + kDefaultDeadline;
  while (line.empty() || line.back() != '\n') {
    auto left = std::chrono::duration_cast<Duration>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // slave_ is a blocking descriptor, so a read without this poll could hang past the deadline.
    pollfd in{slave_, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    ssize_t n = read(slave_, buffer, sizeof buffer);
    if (n > 0) line.append(buffer, static_cast<std::size_t>(n));
  }
  // Removes the line end sent above: unread "ls" comes back as "ls", and no unread input as an
  // empty string.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

std::optional<ExitStatus> PtySession::exit_status() const {
  std::lock_guard lock(mutex_);
  return exit_status_;
}

std::string PtySession::dump() const {
  std::lock_guard lock(mutex_);
  return dump_locked();
}

// For callers that hold mutex_, such as wait_for(), so that the message shows the very screen on
// which the wait failed.
std::string PtySession::dump_locked() const {
  std::ostringstream out;
  out << "screen (" << rows_ << "x" << cols_ << "):\n";
  for (int r = 1; r <= rows_; ++r) out << std::setw(2) << r << "|" << row_text(r) << "\n";
  out << "cursor " << cursor() << (cursor_visible_ ? ", visible " : ", hidden ") << shape_
      << (blink_ ? " blinking" : " steady") << "; bells " << bell_times_.size() << "; ";
  if (exit_status_) {
    out << *exit_status_;
  } else {
    out << "running";
  }
  return out.str();
}

::testing::AssertionResult same_terminal_attributes(const termios& expected, const termios& actual) {
  std::ostringstream diff;
  auto flags = [&](const char* name, tcflag_t a, tcflag_t b) {
    // Goes back to decimal afterwards, because the stream is shared with the control characters
    // below.
    if (a != b) diff << " " << name << " 0x" << std::hex << a << " -> 0x" << b << std::dec << ";";
  };
  flags("c_iflag", expected.c_iflag, actual.c_iflag);
  flags("c_oflag", expected.c_oflag, actual.c_oflag);
  flags("c_cflag", expected.c_cflag, actual.c_cflag);
  flags("c_lflag", expected.c_lflag, actual.c_lflag);
  for (int i = 0; i < NCCS; ++i)
    if (expected.c_cc[i] != actual.c_cc[i])
      diff << " c_cc[" << i << "] " << int(expected.c_cc[i]) << " -> " << int(actual.c_cc[i]) << ";";
  if (diff.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "terminal attributes differ:" << diff.str();
}

::testing::AssertionResult attributes_as_before(const PtySession& session) {
  const std::optional<termios> after = session.termios_after();
  // The attributes are recorded by reap(), so a test should wait for the program's end before it
  // calls this.
  if (!after) return ::testing::AssertionFailure() << "no attributes recorded at the program's end";
  return same_terminal_attributes(session.termios_before(), *after);
}

}  // namespace tvg::test
