// The places in the application flow from which a run-time error can be
// raised. Each has its own fixed location, shown in the error report.
#pragma once

#include <cstdint>
#include <string>

namespace tvg {

enum class Site : std::uint8_t {
  // Program start and main menu
  start_up_tune,
  menu_choice,
  menu_quit,
  // Group information screen
  info_prompt,
  // Membership application
  intro_prompt,
  open_answer_file,
  question_first,  // the nineteen questions follow in order
  question_last = question_first + 18,
  answer_line_first,  // the twenty-three answer-file lines follow in order
  answer_line_last = answer_line_first + 22,
  commit_answer_file,
  closing_prompt,
  application_end,
};

struct SiteAddress {
  std::uint16_t segment;
  std::uint16_t offset;
};

SiteAddress address_of(Site site);

// "SSSS:OOOO" in upper-case hexadecimal.
std::string format_address(SiteAddress address);

}  // namespace tvg
