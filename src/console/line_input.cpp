// The input operation: prompt, one edited line, its items, and the
// "Redo from start" loop. The line editor owns the keys and the echo;
// items.cpp owns the conversion; the program's top reports what ends it.
#include "console/line_input.hpp"

#include <new>
#include <utility>

#include "runtime/errors.hpp"

namespace tvg {
namespace {

// While a line is edited with standard output redirected and standard
// input the console, the echo goes to the screen.
class EchoOnScreen {
 public:
  EchoOnScreen(Screen& screen, bool on) : screen_(screen), on_(on) {
    if (on_) screen_.set_echo_to_screen(true);
  }
  ~EchoOnScreen() {
    if (on_) {
      screen_.present();
      screen_.set_echo_to_screen(false);
    }
  }
  EchoOnScreen(const EchoOnScreen&) = delete;
  EchoOnScreen& operator=(const EchoOnScreen&) = delete;

 private:
  Screen& screen_;
  bool on_;
};

}  // namespace

LineInput::LineInput(Screen& screen, KeySource& keys, ConsoleFlags flags)
    : screen_(screen),
      keys_(keys),
      flags_(flags),
      editor_(screen, keys, /*redirected=*/!flags.input_is_console,
              /*echo=*/flags.input_is_console || flags.output_is_console) {}

float LineInput::input_number(std::string_view prompt) {
  return std::get<float>(input_item(prompt, ItemKind::number));
}

std::string LineInput::input_text(std::string_view prompt) {
  return std::get<std::string>(input_item(prompt, ItemKind::text));
}

ItemValue LineInput::input_item(std::string_view prompt, ItemKind kind) {
  const ItemKind kinds[] = {kind};
  const bool echo_redirected_to_screen = !flags_.output_is_console && flags_.input_is_console;
  for (;;) {
    screen_.put_text(prompt);
    screen_.put_char('?');
    screen_.put_char(' ');

    const LineEditor::Result result = [&] {
      const EchoOnScreen echo(screen_, echo_redirected_to_screen);
      return editor_.read_line();
    }();
    screen_.present();
    if (result.ending == LineEditor::Ending::break_key) {
      keys_.discard_keys();
      throw ProgramEnd{ProgramEnd::Kind::break_key};
    }
    if (result.ending == LineEditor::Ending::end_of_input) raise_runtime_error(kInputPastEnd);

    end_accepted_line(result.line);

    // Errors raised while the items are converted lead to the redo; the
    // caller sees a value only from a line that matched.
    int error = 0;
    try {
      if (auto values = match_items(result.line, kinds)) {
        screen_.present();
        // cppcheck-suppress returnStdMoveLocal ; an element of a local vector: elision cannot apply
        return std::move(values->front());
      }
    } catch (const RuntimeError& e) {
      error = e.number;
    } catch (const std::bad_alloc&) {
      error = kOutOfMemory;
    }
    if (error != 0) {
      screen_.new_line();
      screen_.put_text(error_message(error));
    }
    screen_.new_line();
    screen_.put_text("Redo from start");
    screen_.new_line();
  }
}

void LineInput::end_accepted_line(const std::string& line) {
  if (flags_.output_is_console) {
    screen_.new_line();
    return;
  }
  // Standard output is a stream: it gets the accepted line and its end;
  // the screen, which had the echo, gets its own line end.
  for (const char c : line) screen_.put_glyph(static_cast<std::uint8_t>(c));
  screen_.new_line();
  if (flags_.input_is_console) {
    screen_.set_echo_to_screen(true);
    screen_.new_line();
    screen_.present();
    screen_.set_echo_to_screen(false);
  }
}

}  // namespace tvg
