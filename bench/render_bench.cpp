// Terminal bytes and write calls of the screen renderer for the main menu,
// the echo of a typed character and a scroll at the window's bottom (also on
// a wider terminal, whose columns beyond the console a scroll must not
// move), plus the renderer's time per update. Prints figures; asserts nothing.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_screen.hpp"
#include "console/ports.hpp"
#include "support/console_screen_probe.hpp"

namespace {

// Stands in for the terminal and throws the data away, keeping only its length and the number of
// calls. The counters run from construction, so a figure that wants one step alone sets both to
// zero just before it.
class CountingTerminal : public tvg::TerminalSink {
 public:
  void write(std::string_view data) override {
    bytes += data.size();
    ++writes;
  }
  std::size_t bytes = 0;
  int writes = 0;
};

class IdleMusic : public tvg::MusicGate {
 public:
  // Returns at once, so no waiting for a tune enters the timings.
  void wait_while_music_busy() override {}
};

// A block-letter logo in the menu's geometry: blank DB DC DD DE DF only.
std::string blocks(std::string_view drawing) {
  std::string out;
  // Each drawing character gives exactly one byte, so a row keeps its width and the logo's columns
  // stay aligned.
  for (char c : drawing) {
    switch (c) {
      case '#': out += '\xdb'; break;   // full block
      case ',': out += '\xdc'; break;   // lower half
      case '[': out += '\xdd'; break;   // left half
      case ']': out += '\xde'; break;   // right half
      case '\'': out += '\xdf'; break;  // upper half
      default: out += ' ';
    }
  }
  return out;
}

std::vector<std::string> menu_rows() {
  const auto blanks = [](int n) { return std::string(static_cast<std::size_t>(n), ' '); };
  // Twenty bars match the 20 characters of the title between the side borders, which puts both
  // right-hand corners above and below the right border.
  const std::string frame(20, '\xcd');
  // A hex escape takes in every hex digit that follows it. Here a letter beyond F or the string's
  // end stops each one; a text starting with A to F or a digit would need a split literal.
  return {
      blanks(29) + blocks(",,,,,, ,    ,  ,,,,,,"),
      blanks(28) + blocks("#''#''# #    # #'    '["),
      blanks(28) + blocks("]  #  [ ][  ][ #   ,,,["),
      blanks(28) + blocks("]  #  [  #  #  #     #["),
      blanks(28) + blocks("'  '  '   ''   '''''''"),
      blanks(32) + "TR\x92NSPORTERS o\x9f",
      blanks(34) + "+ V\xadNTAGE G\x92M\xeeS +",
      "",
      blanks(30) + "\xc9" + frame + "\xbb",
      blanks(30) + "\xccTVG Ifomation system\xb9",
      blanks(30) + "\xc8" + frame + "\xbc",
      blanks(32) + "Coded by zZPyRoZz",
      blanks(29) + "1 - Learn more about TVG",
      blanks(32) + "2 - Apply for TVG",
      blanks(37) + "3 - Quit",
  };
}

std::string menu_prompt() { return std::string(32, ' ') + "Please Choose One? "; }

void draw_menu(tvg::ConsoleScreen& screen) {
  screen.clear_screen();
  for (const std::string& row : menu_rows()) screen.print_line(row);
  screen.put_text(menu_prompt());
  screen.set_cursor_shape(tvg::CursorShape::underline);
  screen.present();
}

// Rows come first, though the printed labels give columns first; swapped arguments would still
// compile.
tvg::ScreenOptions options_for(int terminal_rows, int terminal_columns) {
  tvg::ScreenOptions o;
  o.render.terminal_rows = terminal_rows;
  o.render.terminal_columns = terminal_columns;
  return o;
}

// The counters are not reset here, so anything sent while the screen is constructed counts towards
// the first drawing.
void menu_figure(const char* label, int rows, int columns) {
  CountingTerminal terminal;
  IdleMusic music;
  tvg::ConsoleScreen screen(options_for(rows, columns), &terminal, music);
  draw_menu(screen);
  std::printf("first menu drawing, %s terminal %dx%d: %zu bytes in %d writes (aim: <= 800 bytes)\n", label,
              columns, rows, terminal.bytes, terminal.writes);
}

void echo_figure() {
  CountingTerminal terminal;
  IdleMusic music;
  tvg::ConsoleScreen screen(options_for(25, 80), &terminal, music);
  draw_menu(screen);
  // The prompt ends after 32 + 19 = 51 columns, so 20 more characters reach column 71 of 80 and no
  // key causes a wrap.
  const std::string typed = "12345678901234567890";
  terminal.bytes = 0;
  terminal.writes = 0;
  for (char c : typed) {
    screen.put_glyph(static_cast<std::uint8_t>(c));
    screen.set_cursor_shape(tvg::CursorShape::underline);
    // Presenting inside the loop makes each key an update of its own; one call after the loop
    // could not give a cost per key.
    screen.present();
  }
  std::printf(
      "echo of a typed ASCII character at the end of the line: %.2f bytes, %.2f writes per key "
      "(aim: 1 write, <= 4 bytes)\n",
      static_cast<double>(terminal.bytes) / static_cast<double>(typed.size()),
      static_cast<double>(terminal.writes) / static_cast<double>(typed.size()));
}

void scroll_figure(const char* label, const tvg::ScreenOptions& options) {
  CountingTerminal terminal;
  IdleMusic music;
  tvg::ConsoleScreen screen(options, &terminal, music);
  draw_menu(screen);
  screen.new_line();
  const std::string complaint = std::string(29, ' ') + "Invalid Choice!! 1 or 2!!";
  while (tvg::test::model_of(screen).row() < 24) {  // fill the window to its bottom row
    screen.print_line(complaint);
    // Each round can add two rows, so the bottom may be reached halfway through. Going on would
    // scroll the window with the prompt's new line before the measured scroll.
    if (tvg::test::model_of(screen).row() == 24) break;
    screen.put_text(menu_prompt());
    screen.new_line();
  }
  // The menu and the filling rows are dropped from the count, leaving the one complaint row.
  terminal.bytes = 0;
  terminal.writes = 0;
  screen.print_line(complaint);
  std::printf("complaint row printed at the window's bottom (scrolls), %s: %zu bytes in %d writes\n", label,
              terminal.bytes, terminal.writes);
}

// Gives the mean over n calls, loop overhead included; n must be above zero. The call's index is
// passed on so that the work can vary.
template <typename F>
double microseconds_per(int n, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f(i);
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / n;
}

void time_figures() {
  CountingTerminal terminal;
  IdleMusic music;
  tvg::ConsoleScreen screen(options_for(25, 80), &terminal, music);
  draw_menu(screen);
  const double echo = microseconds_per(20000, [&](int i) {
    screen.put_glyph(static_cast<std::uint8_t>('a' + i % 26));
    // A new line after every 60 keys comes about 333 times in 20000, so the mean per key also
    // carries the cost of line changes and scrolls.
    if (i % 60 == 59) screen.new_line();
    screen.present();
  });
  const double redraw = microseconds_per(2000, [&](int) { screen.resize(25, 80); });
  const double menu = microseconds_per(500, [&](int) { draw_menu(screen); });
  std::printf("renderer time: %.2f us per echoed key, %.1f us per full redraw, %.1f us per menu drawing\n",
              echo, redraw, menu);
}

}  // namespace

int main() {
  menu_figure("exact", 25, 80);
  menu_figure("wider", 43, 132);
  echo_figure();
  scroll_figure("terminal 80x25", options_for(25, 80));
  // The same 132x43 size is measured with and without margins, so the two figures differ only by
  // that setting.
  tvg::ScreenOptions margins = options_for(43, 132);
  margins.render.terminal.left_right_margins = true;
  scroll_figure("terminal 132x43 with left/right margins (xterm)", margins);
  scroll_figure("terminal 132x43 without margins, rows repainted (others)", options_for(43, 132));
  time_figures();
  return 0;
}
