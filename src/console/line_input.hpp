// The keyboard line input: prompt, line editor, items, "Redo from start".
#pragma once

#include <string>
#include <string_view>

#include "console/items.hpp"
#include "console/keys.hpp"
#include "console/line_editor.hpp"
#include "console/screen.hpp"

namespace tvg {

class LineInput {
 public:
  // `output` takes the prompt, the messages and the line end; `echo` shows
  // the line while it is edited: the same screen as `output` when that is
  // the console, the terminal's screen when only standard output is
  // redirected, null when nothing is echoed. An output that did not show the
  // echo gets the accepted line when Enter ends it. `redirected`: the keys
  // are bytes of redirected standard input.
  LineInput(Screen& output, Screen* echo, KeySource& keys, bool redirected);

  // Both return only for an accepted line, the cursor at column 1 of the row
  // after it. The break key throws ProgramEnd{break_key} once the cursor is at
  // the end of the typed line and waiting keys are discarded; the end of
  // redirected input raises run-time error 62.
  float input_number(std::string_view prompt);
  std::string input_text(std::string_view prompt);

 private:
  // The input operation for one item of the given kind.
  ItemValue input_item(std::string_view prompt, ItemKind kind);
  // Ends the accepted line on the output and on the echo's screen.
  void end_accepted_line(const std::string& line);
  void present();

  Screen& output_;
  Screen* echo_;
  KeySource& keys_;
  LineEditor editor_;
};

}  // namespace tvg
