// Real screens over recording sinks (the console's cells and the stream of
// console stream mode), and a key source that plays a script: keys, and
// pauses at which no key is waiting (as between keys typed at normal speed).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/console_screen.hpp"
#include "console/keys.hpp"
#include "console/ports.hpp"
#include "console/stream_screen.hpp"
#include "fakes.hpp"
#include "support/console_screen_probe.hpp"

namespace tvg::testing_support {

struct RecordingTerminal : TerminalSink {
  std::string bytes;
  int writes = 0;
  void write(std::string_view b) override {
    bytes += b;
    ++writes;
  }
};

using testing::RecordingStream;

// Every beep waits here first, so the count of waits is the count of beeps;
// on_wait sees what was shown before the bell.
using CountingMusic = testing::FakeMusic;

// The script ran out: a test that forgot its Enter fails instead of hanging.
struct ScriptExhausted {};

class ScriptedKeys : public KeySource {
 public:
  struct Pause {};

  // Each byte of the text as a key.
  ScriptedKeys& type(std::string_view text) {
    for (const char c : text) script_.emplace_back(Key::of_byte(static_cast<std::uint8_t>(c)));
    return *this;
  }
  // Each byte as a key, with a pause before every one: typed slowly.
  ScriptedKeys& type_slowly(std::string_view text) {
    for (const char c : text) {
      pause();
      script_.emplace_back(Key::of_byte(static_cast<std::uint8_t>(c)));
    }
    return *this;
  }
  ScriptedKeys& key(Key k) {
    script_.emplace_back(k);
    return *this;
  }
  ScriptedKeys& pause() {
    script_.emplace_back(Pause{});
    return *this;
  }

  Key read_key() override {
    while (!script_.empty() && std::holds_alternative<Pause>(script_.front())) script_.pop_front();
    if (script_.empty()) throw ScriptExhausted{};
    if (screen_ != nullptr) {
      shapes_at_read.push_back(test::model_of(*screen_).cursor_shape());
      columns_at_read.push_back(test::model_of(*screen_).column());
      windows_at_read.push_back(test::model_of(*screen_).view_window());
    }
    if (terminal_ != nullptr) {
      writes_at_read.push_back(terminal_->writes);
      bytes_at_read.push_back(terminal_->bytes.size());
    }
    const Key k = std::get<Key>(script_.front());
    script_.pop_front();
    return k;
  }
  bool key_waiting() override { return !script_.empty() && std::holds_alternative<Key>(script_.front()); }
  void discard_keys() override {
    discarded += static_cast<int>(script_.size());
    script_.clear();
  }

  // Records the screen's cursor shape, column and the window the terminal
  // shows of it, and the terminal's count of writes and of bytes, at every
  // read.
  void watch(const ConsoleScreen& screen, const RecordingTerminal* terminal = nullptr) {
    screen_ = &screen;
    terminal_ = terminal;
  }

  std::vector<CursorShape> shapes_at_read;
  std::vector<int> columns_at_read;
  std::vector<ViewWindow> windows_at_read;
  std::vector<int> writes_at_read;
  std::vector<std::size_t> bytes_at_read;
  int discarded = 0;

 private:
  std::deque<std::variant<Key, Pause>> script_;
  const ConsoleScreen* screen_ = nullptr;
  const RecordingTerminal* terminal_ = nullptr;
};

// A row of the screen model with trailing blanks removed.
inline std::string row_text(const ConsoleScreen& screen, int row) { return testing::row_of(screen, row); }

// The console of a test: an 80x25 screen (or the given size) and the
// stream screen, with their sinks.
struct TestConsole {
  explicit TestConsole(const ScreenOptions& options = {})
      : screen(options, &terminal, music), stream_screen(stream, music) {}
  RecordingTerminal terminal;
  RecordingStream stream;
  CountingMusic music;
  ConsoleScreen screen;
  StreamScreen stream_screen;
};

}  // namespace tvg::testing_support
