// The names under which an application's nineteen answers are exported, one
// per field of the application record, in record (question) order, and the
// two that follow them. The question and the answer-file label of each
// field are the questionnaire's own table (app/application_texts.hpp); the
// answer-file line is its place in the 23-line layout there.
#pragma once

#include <array>
#include <string_view>

#include "app/application_texts.hpp"

namespace tvg {

// CSV columns and JSON keys: short, stable, never renamed. A column's index
// is its field's.
inline constexpr std::array<std::string_view, application_texts::field_count> kExportFields{
    "handle",
    "real_name",
    "other_aliases",
    "email",
    "years_in_scene",
    "top_boards",
    "hours_online_weekly",
    "runs_board",
    "distro_site",
    "courier",
    "coder",
    "ansi_artist",
    "graphics",
    "music",
    "supplier",
    "megs_held",
    "willing_to_share",
    "law_enforcement_relation",
    "would_turn_in",
};

// After the answers, where each application was read: the file's name as
// given ("-" for standard input) and the byte offset where it begins.
inline constexpr std::string_view kSourceField = "source";
inline constexpr std::string_view kOffsetField = "offset";

}  // namespace tvg
