// The keyboard line input: prompt, line editor, items, "Redo from start".
#pragma once

#include <string>
#include <string_view>

#include "console/items.hpp"
#include "console/keys.hpp"
#include "console/line_editor.hpp"
#include "console/ports.hpp"
#include "console/screen.hpp"

namespace tvg {

class LineInput {
 public:
  LineInput(Screen& screen, KeySource& keys, ConsoleFlags flags);

  // Both return only for an accepted line, the cursor at column 1 of the row
  // after it. The break key throws ProgramEnd{break_key} once the cursor is at
  // the end of the typed line and waiting keys are discarded; the end of
  // redirected input raises run-time error 62.
  float input_number(std::string_view prompt);
  std::string input_text(std::string_view prompt);

 private:
  // The input operation for one item of the given kind.
  ItemValue input_item(std::string_view prompt, ItemKind kind);
  // Ends the accepted line on the screen and, when standard output is
  // redirected, in the output stream.
  void end_accepted_line(const std::string& line);

  Screen& screen_;
  KeySource& keys_;
  ConsoleFlags flags_;
  LineEditor editor_;
};

}  // namespace tvg
