// The application flow: the start-up tune, the main menu and its dispatch,
// the information screen and the membership application.
#pragma once

#include <string>
#include <string_view>

#include "console/line_input.hpp"
#include "console/screen.hpp"
#include "files/channels.hpp"
#include "runtime/program.hpp"
#include "tune/tune_player.hpp"

namespace tvg {

struct FlowSettings {
  std::string group_email;    // shown on the information screen
  std::string founder_email;  // shown at the end of the application
};

// The build's settings for the two addresses.
FlowSettings default_flow_settings();

class Flow {
 public:
  Flow(Screen& screen, LineInput& input, FileChannels& files, TunePlayer& tune, FlowSettings settings);

  // Runs until the program ends (it always ends by end_program, the break or
  // an error; it never returns).
  [[noreturn]] void run(StatementSite& site);

 private:
  void draw_menu();
  void show_information();
  [[noreturn]] void apply(StatementSite& site);

  Screen& screen_;
  LineInput& input_;
  FileChannels& files_;
  TunePlayer& tune_;
  FlowSettings settings_;
};

}  // namespace tvg
