// The names under which an application's nineteen answers are exported, one
// per field of the application record, in question order, and the two that
// follow them. The question and
// the answer-file label of each field are the questionnaire's own table
// (app/application_texts.hpp); the answer-file line is its place in the
// 23-line layout there.
#pragma once

#include <array>
#include <string_view>

#include "app/application_texts.hpp"

namespace tvg {

struct ExportField {
  std::string_view name;  // CSV column and JSON key: short, stable, never renamed
  application_texts::Field field;
};

inline constexpr std::array<ExportField, application_texts::field_count> kExportFields{{
    {"handle", application_texts::handle},
    {"real_name", application_texts::real_name},
    {"other_aliases", application_texts::other_aliases},
    {"email", application_texts::email_address},
    {"years_in_scene", application_texts::years_in_scene},
    {"top_boards", application_texts::top_boards},
    {"hours_online_weekly", application_texts::hours_online_weekly},
    {"runs_board", application_texts::runs_board},
    {"distro_site", application_texts::distro_site},
    {"courier", application_texts::courier},
    {"coder", application_texts::coder},
    {"ansi_artist", application_texts::ansi_artist},
    {"graphics", application_texts::graphics},
    {"music", application_texts::music},
    {"supplier", application_texts::supplier},
    {"megs_held", application_texts::megs_held},
    {"willing_to_share", application_texts::willing_to_share},
    {"law_enforcement_relation", application_texts::law_enforcement_relation},
    {"would_turn_in", application_texts::would_turn_in},
}};

// After the answers, where each application was read: the file's name as
// given ("-" for standard input) and the byte offset where it begins.
inline constexpr std::string_view kSourceField = "source";
inline constexpr std::string_view kOffsetField = "offset";

// The table lists the fields in record order, so that a column's index is its
// field; the writers rely on it.
constexpr bool export_fields_in_record_order() {
  for (std::size_t i = 0; i < kExportFields.size(); ++i)
    if (static_cast<std::size_t>(kExportFields[i].field) != i) return false;
  return true;
}
static_assert(export_fields_in_record_order());

}  // namespace tvg
