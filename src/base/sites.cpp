// The location table: the flow's statements all lie in one code segment,
// each at an offset of its own, as a compiled program would place them.
#include "base/sites.hpp"

#include <cstdio>

namespace tvg {
namespace {

constexpr std::uint16_t kCodeSegment = 0x1A2F;

}  // namespace

SiteAddress address_of(Site site) {
  const auto n = static_cast<int>(site);
  switch (site) {
    case Site::start_up_tune: return {kCodeSegment, 0x0042};
    case Site::menu_choice: return {kCodeSegment, 0x01B6};
    case Site::menu_quit: return {kCodeSegment, 0x0242};
    case Site::info_prompt: return {kCodeSegment, 0x0489};
    case Site::intro_prompt: return {kCodeSegment, 0x07D4};
    case Site::open_answer_file: return {kCodeSegment, 0x0812};
    case Site::commit_answer_file: return {kCodeSegment, 0x0F24};
    case Site::closing_prompt: return {kCodeSegment, 0x0F3C};
    case Site::application_end: return {kCodeSegment, 0x0F5A};
    default: break;
  }
  if (site >= Site::question_first && site <= Site::question_last) {
    const int i = n - static_cast<int>(Site::question_first);
    return {kCodeSegment, static_cast<std::uint16_t>(0x0848 + 0x2E * i)};
  }
  const int i = n - static_cast<int>(Site::answer_line_first);
  return {kCodeSegment, static_cast<std::uint16_t>(0x0BBA + 0x26 * i)};
}

std::string format_address(SiteAddress address) {
  char text[10];
  // Two 16-bit numbers: always nine characters, so the text always fits.
  (void)std::snprintf(text, sizeof text, "%04X:%04X", unsigned{address.segment}, unsigned{address.offset});
  return text;
}

}  // namespace tvg
