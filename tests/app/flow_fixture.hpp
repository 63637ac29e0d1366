// The whole application flow in one thread and in virtual time: the program's
// top over the console screen, scripted keys, the tune player over a looped
// output, and the file channels over a temporary directory. One event log
// takes, in order, the rows as they are finished on the screen, each clear
// and beep, how far the tune has been heard, the answer file's open, sync
// and close, and the key wait's pause; a case compares it whole, so a missing
// event and an extra one both fail.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/flow.hpp"
#include "console/console_screen.hpp"
#include "console/keys.hpp"
#include "console/line_input.hpp"
#include "files/channels.hpp"
#include "files/failing_file_system.hpp"
#include "runtime/program.hpp"
#include "support/drive_c.hpp"
#include "support/forwarding_file_system.hpp"
#include "support/temp_dir.hpp"
#include "tune/player_fixtures.hpp"
#include "tune/startup_tune_fixture.hpp"

namespace tvg::test {

// The events in order. Clears and beeps are preceded by how far the tune
// has been heard, when that moved on: the tune plays before the menu, and a
// beep waits for its end.
class EventLog {
 public:
  explicit EventLog(const LoopedPlayer& tune) : tune_(tune) {}

  void add(std::string event) { events_.push_back(std::move(event)); }
  void add_after_the_tune(std::string event) {
    if (tune_.output != nullptr && tune_.output->last_tick() != heard_) {
      heard_ = tune_.output->last_tick();
      events_.push_back("tune heard to tick " + std::to_string(heard_));
    }
    add(std::move(event));
  }
  const std::vector<std::string>& events() const { return events_; }

 private:
  const LoopedPlayer& tune_;
  std::int64_t heard_ = -1;
  std::vector<std::string> events_;
};

// Passes every operation to the console screen and logs each row as it is
// finished (by a line end, a print_line or a clear), with the text that the
// cursor left on it; clears and beeps are events of their own. A row is
// logged when it ends, so what happens while the cursor stands on it (the
// end sequence's close after "*Break*") comes before it.
class RecordingScreen final : public Screen {
 public:
  RecordingScreen(ConsoleScreen& console, EventLog& log) : console_(console), log_(log) {}

  void clear_screen() override {
    if (!row_.empty()) end_row();
    console_.clear_screen();
    log_.add_after_the_tune("clear");
  }
  void print_text(std::string_view text) override {
    console_.print_text(text);
    for (const char c : text) write(static_cast<std::uint8_t>(c));
  }
  void print_line(std::string_view text) override {
    console_.print_line(text);
    for (const char c : text) write(static_cast<std::uint8_t>(c));
    end_row();
  }
  void beep() override {
    console_.beep();
    log_.add_after_the_tune("beep");
  }
  void put_char(std::uint8_t byte) override {
    console_.put_char(byte);
    control(byte);
  }
  void put_glyph(std::uint8_t byte) override {
    console_.put_glyph(byte);
    write(byte);
  }
  void put_text(std::string_view text) override {
    console_.put_text(text);
    for (const char c : text) control(static_cast<std::uint8_t>(c));
  }
  void new_line() override {
    console_.new_line();
    end_row();
  }
  void cursor_back() override {
    console_.cursor_back();
    if (at_ > 0) --at_;
  }
  void set_cursor_shape(CursorShape shape) override { console_.set_cursor_shape(shape); }
  void present() override { console_.present(); }
  void toggle_key_number_flag() override { console_.toggle_key_number_flag(); }
  bool cursor_in_pending_wrap() const override { return console_.cursor_in_pending_wrap(); }
  void resize(int terminal_rows, int terminal_columns) override {
    console_.resize(terminal_rows, terminal_columns);
  }

 private:
  void control(std::uint8_t byte) {
    if (byte == 0x0D || byte == 0x0A) {
      end_row();
    } else if (byte == 0x07) {
      log_.add_after_the_tune("beep");
    } else {
      write(byte);
    }
  }
  void write(std::uint8_t byte) {
    if (at_ < row_.size()) {
      row_[at_] = static_cast<char>(byte);
    } else {
      row_ += static_cast<char>(byte);
    }
    ++at_;
  }
  void end_row() {
    log_.add(std::exchange(row_, std::string()));
    at_ = 0;
  }

  ConsoleScreen& console_;
  EventLog& log_;
  std::string row_;
  std::size_t at_ = 0;
};

// The script ran out: a case that forgot a line fails instead of hanging.
struct ScriptExhausted : std::logic_error {
  ScriptExhausted() : std::logic_error("the flow read a key beyond the script") {}
};

// Keys typed ahead, all waiting; a key for the key wait comes only after
// the waiting ones were discarded.
class ScriptedKeys final : public KeySource {
 public:
  // Each line's bytes, then Enter.
  ScriptedKeys& lines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) type(line + '\r');
    return *this;
  }
  ScriptedKeys& type(std::string_view bytes) {
    for (const char c : bytes) typed_.push_back(Key::of_byte(static_cast<std::uint8_t>(c)));
    return *this;
  }
  // Redirected standard input ends here.
  ScriptedKeys& end_of_input() {
    typed_.push_back(Key{Key::Kind::end_of_input});
    return *this;
  }
  ScriptedKeys& key_for_the_key_wait() {
    later_.push_back(Key::of_byte(' '));
    return *this;
  }

  Key read_key() override {
    std::deque<Key>& from = typed_.empty() ? later_ : typed_;
    if (from.empty()) throw ScriptExhausted();
    const Key key = from.front();
    from.pop_front();
    return key;
  }
  bool key_waiting() override { return !typed_.empty(); }
  void discard_keys() override { typed_.clear(); }

  std::size_t left() const { return typed_.size() + later_.size(); }

 private:
  std::deque<Key> typed_;
  std::deque<Key> later_;
};

// Logs the answer file's opens, syncs and closes; a sync also keeps what
// the file held on disk at that moment.
class WatchedFileSystem final : public ForwardingFileSystem {
 public:
  WatchedFileSystem(FileSystem& real, EventLog& log, std::filesystem::path answer_file)
      : ForwardingFileSystem(real), log_(log), answer_file_(std::move(answer_file)) {}

  HostResult<FileHandle> open_read_write(std::string_view path) override {
    return opened(inner().open_read_write(path), path);
  }
  HostResult<FileHandle> open_write_only(std::string_view path) override {
    return opened(inner().open_write_only(path), path);
  }
  int sync(FileHandle handle) override {
    const int error = inner().sync(handle);
    if (error == 0) {
      log_.add("file synced");
      synced_.push_back(read_file(answer_file_).value_or("(no file)"));
    }
    return error;
  }
  int close(FileHandle handle) override {
    log_.add("file closed");
    return inner().close(handle);
  }

  // The file's bytes at each successful sync.
  const std::vector<std::string>& synced() const { return synced_; }

 private:
  HostResult<FileHandle> opened(HostResult<FileHandle> result, std::string_view path) {
    if (result.error == 0) log_.add("file opened: " + std::string(path));
    return result;
  }

  EventLog& log_;
  std::filesystem::path answer_file_;
  std::vector<std::string> synced_;
};

// The console's cells are read from the model; the terminal bytes are the
// renderer's matter.
struct DiscardingTerminal final : TerminalSink {
  void write(std::string_view) override {}
};

inline const FlowSettings kTestSettings{"group@tvg.test", "founder@tvg.test"};

// One run of the program: keys and file failures are set before run().
struct FlowRun {
  explicit FlowRun(std::vector<Injection> injections = {})
      : failing(drive.files, std::move(injections)),
        files_seen(failing, log, dir.path() / "TVG.APP"),
        program(EndServices{screen, keys, ConsoleFlags{true, true}, [this] { files.close_all_files(); },
                            [this] { tune.player.stop_music(); },
                            [this](std::chrono::milliseconds pause) {
                              log.add("pause " + std::to_string(pause.count()) + " ms");
                            }}) {}

  // The exit status.
  int run() {
    tune.player.init_music();
    return program.run([this](StatementSite& site) { flow.run(site); });
  }
  std::optional<std::string> answer_file() const { return read_file(dir.path() / "TVG.APP"); }
  const std::vector<std::string>& events() const { return log.events(); }

  TempDir dir;
  LoopedPlayer tune;
  EventLog log{tune};
  DiscardingTerminal terminal;
  ConsoleScreen console{ScreenOptions{{80, 25}}, &terminal, tune.player};
  RecordingScreen screen{console, log};
  ScriptedKeys keys;
  DriveC drive{dir.path()};
  FailingFileSystem failing;
  WatchedFileSystem files_seen;
  FileChannels files{files_seen};
  LineInput input{screen, &screen, keys, /*redirected=*/false};
  Program program;
  Flow flow{screen, input, files, tune.player, kTestSettings};
};

}  // namespace tvg::test
