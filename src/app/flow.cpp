// The main menu loop and the information screen. Each statement that can
// raise records its site first, so an error report names where it stood.
#include "app/flow.hpp"

#include "app/info_texts.hpp"
#include "app/menu_texts.hpp"

namespace tvg {

// Filled by position, group address first. Both members are strings, so swapping them would still
// compile and show each address on the wrong screen.
FlowSettings default_flow_settings() { return {TVG_GROUP_EMAIL, TVG_FOUNDER_EMAIL}; }

// Only the settings are owned; the other four are references and must outlive the Flow.
Flow::Flow(Screen& screen, LineInput& input, FileChannels& files, TunePlayer& tune, FlowSettings settings)
    : screen_(screen), input_(input), files_(files), tune_(tune), settings_(std::move(settings)) {}

namespace {

// A logo grid row in CP437 block glyphs.
std::string logo_row(std::string_view grid) {
  std::string row;
  row.reserve(grid.size());
  // Each grid character becomes exactly one byte, so the columns stay aligned; characters without
  // a case become blanks.
  for (const char c : grid) {
    switch (c) {
      case '#': row += '\xDB'; break;
      case 'm': row += '\xDC'; break;
      case '[': row += '\xDD'; break;
      case ']': row += '\xDE'; break;
      case 'w': row += '\xDF'; break;
      default: row += ' '; break;
    }
  }
  return row;
}

}  // namespace

void Flow::run(StatementSite& site) {
  site.current = Site::start_up_tune;
  std::string tune(menu_texts::kTuneFirst);
  tune += menu_texts::kTuneSecond;
  tune_.play_music(tune);

  float choice = 0.0F;
  for (;;) {
    draw_menu();
    for (;;) {
      // Set again on each pass, because the information screen leaves the site at info_prompt.
      site.current = Site::menu_choice;
      choice = input_.input_number(menu_texts::kPrompt.line());
      // Small whole numbers are exact in a float, so comparing with == works; 1.5 matches none and
      // draws the complaint.
      if (choice == 1.0F || choice == 2.0F || choice == 3.0F) break;
      screen_.print_line(menu_texts::kComplaint.line());
      screen_.beep();
      screen_.beep();
    }
    if (choice == 1.0F) {
      // show_information does not receive the site, so it is recorded here for the whole call.
      site.current = Site::info_prompt;
      show_information();
    } else if (choice == 2.0F) {
      // Does not return, so only choice 1 leads back to the menu.
      apply(site);
    } else {
      site.current = Site::menu_quit;
      end_program();
    }
  }
}

void Flow::draw_menu() {
  screen_.clear_screen();
  for (std::size_t i = 0; i < menu_texts::kLogoGrid.size(); ++i) {
    screen_.print_line(ScreenRow{menu_texts::kLogoBlanks[i], ""}.line() + logo_row(menu_texts::kLogoGrid[i]));
  }
  for (const ScreenRow& row : menu_texts::kRowsBelowLogo) screen_.print_line(row.line());
}

void Flow::show_information() {
  screen_.clear_screen();
  int number = 1;
  for (const ScreenRow& row : info_texts::kRows) {
    std::string line = row.line();
    // Rows count from 1, and the comparison uses the number before it is raised.
    if (number++ == info_texts::kEmailRow) line += settings_.group_email;
    screen_.print_line(line);
  }
  input_.input_number(info_texts::kPrompt);
}

}  // namespace tvg
