// Fuzzes the line editor with arbitrary key sequences over a real screen.
// The first byte picks the console (how standard input and output are
// connected, the geometry, the terminal's size and glyph encoding); the rest
// are keys: a byte is its key, except F8 b (the byte b), F9 b (Alt-b),
// FA n m (named key n with modifiers m), FB (a pause: no key waiting),
// FC (break), FD (end of input) and FE b k (b typed k times). Lines are read
// one after another until the keys run out, which is the end of input.
//
// Checked: a line of at most 255 typed bytes, ended by the key that ends it;
// the cursor on the screen, within the line being edited; the echo on the
// screen model equal to the line; and, where a terminal emulator can follow
// the renderer, the terminal showing the model whenever the editor waits.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/console_screen.hpp"
#include "console/keys.hpp"
#include "console/line_editor.hpp"
#include "console/ports.hpp"
#include "console/screen.hpp"
#include "console/stream_screen.hpp"
#include "fuzz_check.hpp"
#include "support/console_screen_probe.hpp"
#include "terminal_oracle.hpp"

namespace {

using tvg::ConsoleScreen;
using tvg::CursorShape;
using tvg::EditAction;
using tvg::Key;
using tvg::LineEditor;
using tvg::test::model_of;

struct NullTerminal : tvg::TerminalSink {
  void write(std::string_view) override {}
};
struct NullStream : tvg::StreamSink {
  void write(std::string_view) override {}
};
struct NoMusic : tvg::MusicGate {
  void wait_while_music_busy() override {}
};

constexpr tvg::Geometry kGeometries[] = {{80, 25}, {80, 25}, {40, 25}, {20, 5},
                                         {16, 3},  {8, 2},   {1, 2},   {79, 24}};

// The cell count of the text window (the rows above the last).
int window_cells(const ConsoleScreen& screen) {
  const tvg::Geometry& g = model_of(screen).geometry();
  return g.width * (g.height - 1);
}

// The cursor as a cell index from the top left (the pending wrap counts as
// the next row's first cell).
int cursor_cell(const ConsoleScreen& screen) {
  const auto model = model_of(screen);
  return (model.row() - 1) * model.geometry().width + model.column() - 1;
}

void check_cursor(const ConsoleScreen& screen) {
  const auto model = model_of(screen);
  const tvg::Geometry& g = model.geometry();
  FUZZ_CHECK(model.row() >= 1 && model.row() <= g.height, "cursor row 1 to H");
  FUZZ_CHECK(model.column() >= 1 && model.column() <= g.width + 1, "cursor column 1 to W+1");
}

void check_shows_model(const tvg::testing::VtermTerminal* terminal, const ConsoleScreen& screen) {
  if (terminal == nullptr) return;
  // The terminal is left as it was until the model first shows something
  // (in stream mode: until an echo is drawn).
  if (terminal->writes.empty()) return;
  const ::testing::AssertionResult shown = tvg::testing::shows_model(*terminal, screen);
  FUZZ_CHECK(static_cast<bool>(shown), shown.message());
}

// The keys of the input, and checks made at every read.
class FuzzKeys : public tvg::KeySource {
 public:
  struct Pause {};
  using Step = std::variant<Key, Pause>;

  FuzzKeys(const std::uint8_t* data, std::size_t size) { decode(data, size); }

  Key read_key() override {
    const bool asked_and_none_waiting = asked_ && !waiting_answer_;
    asked_ = false;
    while (!script_.empty() && std::holds_alternative<Pause>(script_.front())) script_.pop_front();
    if (screen_ != nullptr) on_read(asked_and_none_waiting);
    if (script_.empty()) {
      last_ = Key{Key::Kind::end_of_input};
      return last_;
    }
    last_ = std::get<Key>(script_.front());
    script_.pop_front();
    return last_;
  }
  bool key_waiting() override {
    asked_ = true;
    waiting_answer_ = !script_.empty() && std::holds_alternative<Key>(script_.front());
    return waiting_answer_;
  }
  void discard_keys() override { script_.clear(); }

  bool used_up() const { return script_.empty(); }
  const Key& last_key() const { return last_; }

  // What to check at each read: the screen, the line's start cell when the
  // echo can be followed there, and the terminal when it follows the model.
  void watch(const ConsoleScreen* screen, std::optional<int> line_start, bool echo_in_model,
             const tvg::testing::VtermTerminal* terminal) {
    screen_ = screen;
    line_start_ = line_start;
    echo_in_model_ = echo_in_model;
    terminal_ = terminal;
  }

 private:
  void on_read(bool presented) {
    if (!echo_in_model_) return;
    check_cursor(*screen_);
    if (line_start_) {
      const int at = cursor_cell(*screen_);
      FUZZ_CHECK(at >= *line_start_ && at <= *line_start_ + static_cast<int>(LineEditor::max_length),
                 "the cursor stays within the line being edited");
    }
    // A wait with no key waiting shows the line and the cursor first.
    if (presented) {
      FUZZ_CHECK(model_of(*screen_).cursor_shape() != CursorShape::hidden,
                 "the cursor shows while the editor waits");
      check_shows_model(terminal_, *screen_);
    }
  }

  void decode(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    const auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
      const std::uint8_t b = next();
      switch (b) {
        case 0xF8: script_.emplace_back(Key::of_byte(next())); break;
        case 0xF9: script_.emplace_back(Key::of_byte(next(), tvg::mods::alt)); break;
        case 0xFA: {
          const auto name = static_cast<tvg::KeyName>(next() % (static_cast<int>(tvg::KeyName::f12) + 1));
          script_.emplace_back(Key::of_name(name, static_cast<std::uint8_t>(next() & 7)));
          break;
        }
        case 0xFB: script_.emplace_back(Pause{}); break;
        case 0xFC: script_.emplace_back(Key{Key::Kind::break_key}); break;
        case 0xFD: script_.emplace_back(Key{Key::Kind::end_of_input}); break;
        case 0xFE: {
          const std::uint8_t byte = next();
          for (int k = next(); k > 0; --k) script_.emplace_back(Key::of_byte(byte));
          break;
        }
        default: script_.emplace_back(Key::of_byte(b)); break;
      }
    }
  }

  std::deque<Step> script_;
  Key last_{};
  bool asked_ = false;
  bool waiting_answer_ = false;
  const ConsoleScreen* screen_ = nullptr;
  std::optional<int> line_start_;
  bool echo_in_model_ = false;  // the echo goes to the screen model (not only to a stream)
  const tvg::testing::VtermTerminal* terminal_ = nullptr;
};

EditAction ending_action(LineEditor::Ending ending) {
  switch (ending) {
    case LineEditor::Ending::enter: return EditAction::enter;
    case LineEditor::Ending::break_key: return EditAction::break_key;
    case LineEditor::Ending::end_of_input: return EditAction::end_of_input;
  }
  return EditAction::nothing;
}

// Whether the whole line's echo fits from the cursor without scrolling, on
// cells that are blank: then the echo can be read back from the model.
std::optional<int> followable_start(const ConsoleScreen& screen) {
  const tvg::Geometry& g = model_of(screen).geometry();
  const int start = cursor_cell(screen);
  // One cell more than the longest line: a cursor at the row end moves on.
  if (start + static_cast<int>(LineEditor::max_length) + 1 > window_cells(screen)) return std::nullopt;
  for (int cell = start; cell < window_cells(screen); ++cell) {
    if (model_of(screen).cell(cell / g.width + 1, cell % g.width + 1) != ' ') return std::nullopt;
  }
  return start;
}

void check_echo(const ConsoleScreen& screen, int start, const LineEditor::Result& result) {
  const tvg::Geometry& g = model_of(screen).geometry();
  const int end = start + static_cast<int>(result.line.size());
  for (int cell = start; cell < window_cells(screen); ++cell) {
    const std::uint8_t want = cell < end ? static_cast<std::uint8_t>(result.line[cell - start]) : ' ';
    FUZZ_CHECK(model_of(screen).cell(cell / g.width + 1, cell % g.width + 1) == want,
               "the echo on the screen is the line");
  }
  const int at = cursor_cell(screen);
  FUZZ_CHECK(at >= start && at <= end, "the cursor ends within the line");
  if (result.ending != LineEditor::Ending::enter)
    FUZZ_CHECK(at == end, "break and end of input end after the line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t setup = data[0];
  const bool input_is_console = (setup & 1) == 0;
  const bool output_is_console = (setup & 2) == 0;
  const tvg::Geometry geometry = kGeometries[(setup >> 2) & 7];
  const bool larger_terminal = (setup & 0x20) != 0;
  const bool raw_cp437 = (setup & 0x40) != 0;
  const bool linux_console = (setup & 0x80) != 0;

  // As the line input connects them: redirected input is read as bytes; the
  // echo goes to the screen unless neither end is the console.
  const bool redirected = !input_is_console;
  const bool echo = input_is_console || output_is_console;

  tvg::ScreenOptions options;
  options.geometry = geometry;
  if (raw_cp437) options.render.encoding = tvg::TerminalEncoding::cp437();
  if (linux_console) {
    options.render.terminal.underline_cursor = "\x1b[?2c";
    options.render.terminal.half_block_cursor = "\x1b[?4c";
  }
  if (larger_terminal) {
    options.render.terminal_rows = geometry.height + 3;
    options.render.terminal_columns = geometry.width + 5;
  }
  const int terminal_rows = larger_terminal ? geometry.height + 3 : geometry.height;
  const int terminal_columns = larger_terminal ? geometry.width + 5 : geometry.width;

  // The emulator follows UTF-8 glyphs and DECSCUSR shapes; other terminals
  // get the bytes unchecked.
  std::optional<tvg::testing::VtermTerminal> vterm;
  NullTerminal null_terminal;
  tvg::TerminalSink* terminal = &null_terminal;
  if (!raw_cp437 && !linux_console) {
    vterm.emplace(terminal_rows, terminal_columns, geometry);
    terminal = &*vterm;
  }
  NullStream stream;
  NoMusic music;
  ConsoleScreen screen(options, terminal, music);
  tvg::StreamScreen stream_screen(stream, music);
  tvg::Screen* const output_screen = output_is_console ? static_cast<tvg::Screen*>(&screen) : &stream_screen;
  tvg::Screen& output = *output_screen;
  const tvg::testing::VtermTerminal* oracle = vterm ? &*vterm : nullptr;

  FuzzKeys keys(data + 1, size - 1);
  LineEditor editor(output, echo ? &screen : nullptr, keys, redirected);

  for (int lines = 0; lines < 64; ++lines) {
    output.put_text("? ");
    output.present();
    const std::optional<int> start = echo ? followable_start(screen) : std::nullopt;
    keys.watch(&screen, start, echo, echo ? oracle : nullptr);

    const LineEditor::Result result = editor.read_line();

    FUZZ_CHECK(result.line.size() <= LineEditor::max_length, "a line of at most 255 bytes");
    for (const char c : result.line) {
      FUZZ_CHECK(
          tvg::action_for_key(Key::of_byte(static_cast<std::uint8_t>(c)), redirected) == EditAction::type,
          "the line holds typed characters only");
    }
    FUZZ_CHECK(tvg::action_for_key(keys.last_key(), redirected) == ending_action(result.ending),
               "the line ends at the key that ends it");
    if (echo) {
      FUZZ_CHECK(model_of(screen).cursor_shape() == CursorShape::hidden, "the cursor is hidden at the end");
      check_cursor(screen);
    }
    if (start) check_echo(screen, *start, result);
    screen.present();
    if (echo) check_shows_model(oracle, screen);
    if (!echo) {
      for (int row = 1; row <= geometry.height; ++row) {
        for (int column = 1; column <= geometry.width; ++column) {
          FUZZ_CHECK(model_of(screen).cell(row, column) == ' ', "without an echo the screen stays blank");
        }
      }
    }
    if (keys.used_up() && result.ending == LineEditor::Ending::end_of_input) break;
    output.new_line();
  }
  return 0;
}
