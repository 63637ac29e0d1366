// The input operation: prompt, one edited line, its items, and the
// "Redo from start" loop that asks again until the line matches; the break
// key ends the program from here.
#include "console/line_input.hpp"

#include <new>
#include <utility>

#include "base/errors.hpp"

namespace tvg {

LineInput::LineInput(Screen& output, Screen* echo, KeySource& keys, bool redirected)
    : output_(output), echo_(echo), keys_(keys), editor_(output, echo, keys, redirected) {}

float LineInput::input_number(std::string_view prompt) {
  return std::get<float>(input_item(prompt, ItemKind::number));
}

std::string LineInput::input_text(std::string_view prompt) {
  return std::get<std::string>(input_item(prompt, ItemKind::text));
}

ItemValue LineInput::input_item(std::string_view prompt, ItemKind kind) {
  const ItemKind kinds[] = {kind};
  for (;;) {
    output_.put_text(prompt);
    output_.put_char('?');
    output_.put_char(' ');

    const LineEditor::Result result = editor_.read_line();
    present();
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
        output_.present();
        // cppcheck-suppress returnStdMoveLocal ; an element of a local vector: elision cannot apply
        return std::move(values->front());
      }
    } catch (const RuntimeError& e) {
      error = e.number;
    } catch (const std::bad_alloc&) {
      error = kOutOfMemory;
    }
    if (error != 0) {
      output_.new_line();
      output_.put_text(error_message(error));
    }
    output_.new_line();
    output_.put_text("Redo from start");
    output_.new_line();
  }
}

void LineInput::end_accepted_line(const std::string& line) {
  if (echo_ == &output_) {
    output_.new_line();
    return;
  }
  // The output did not show the echo: it gets the accepted line and its
  // end; the echo's screen, if any, gets its own line end.
  for (const char c : line) output_.put_glyph(static_cast<std::uint8_t>(c));
  output_.new_line();
  if (echo_ != nullptr) {
    echo_->new_line();
    echo_->present();
  }
}

// The echo first: on its own screen it is the only thing that shows the line.
void LineInput::present() {
  if (echo_ != nullptr) echo_->present();
  output_.present();
}

}  // namespace tvg
