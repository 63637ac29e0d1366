// The membership application: the introduction, the question screen in its
// fixed order, and the answer file's 23 lines. The file is opened before the
// first question and written only after the last, so a run broken off on the
// way adds nothing to it; the record is committed before "Complete." shows,
// so what the screen says is what the file holds.
#include <array>
#include <string>

#include "app/application_texts.hpp"
#include "app/flow.hpp"

namespace tvg {

namespace {

using namespace application_texts;

// The question screen after its heading and the open, as steps.
struct Step {
  enum class Kind { empty_row, row, ask } kind;
  ScreenRow row{0, ""};
  int first = 0;  // ask: the fields first..last
  int last = 0;
};

constexpr std::array kQuestionScreen{
    Step{Step::Kind::empty_row},
    Step{Step::Kind::ask, {}, handle, top_boards},
    Step{Step::Kind::empty_row},
    Step{Step::Kind::row, kOtherHeading},
    Step{Step::Kind::empty_row},
    Step{Step::Kind::ask, {}, hours_online_weekly, distro_site},
    Step{Step::Kind::row, {0, kPositionsHeading}},
    Step{Step::Kind::ask, {}, courier, supplier},
    Step{Step::Kind::empty_row},
    Step{Step::Kind::ask, {}, megs_held, willing_to_share},
    Step{Step::Kind::empty_row},
    Step{Step::Kind::empty_row},
    Step{Step::Kind::row, kLegalHeading},
    Step{Step::Kind::empty_row},
    Step{Step::Kind::ask, {}, law_enforcement_relation, would_turn_in},
    Step{Step::Kind::empty_row},
    Step{Step::Kind::row, kDoneHeading},
    Step{Step::Kind::empty_row},
    Step{Step::Kind::row, {0, kSubmitRow}},
};

Site question_site(int field) { return static_cast<Site>(static_cast<int>(Site::question_first) + field); }
Site answer_line_site(std::size_t line) {
  return static_cast<Site>(static_cast<int>(Site::answer_line_first) + static_cast<int>(line));
}

}  // namespace

void Flow::apply(StatementSite& site) {
  screen_.clear_screen();
  for (const ScreenRow& row : kIntroduction) screen_.print_line(row.line());
  site.current = Site::intro_prompt;
  input_.input_number(kIntroPrompt);

  screen_.clear_screen();
  screen_.print_line(kGeneralHeading.line());
  site.current = Site::open_answer_file;
  files_.open_for_append(kAnswerFileName, kAnswerChannel, kDefaultRecordLength);

  std::array<std::string, field_count> record;
  for (const Step& step : kQuestionScreen) {
    switch (step.kind) {
      case Step::Kind::empty_row: screen_.print_line(""); break;
      case Step::Kind::row: screen_.print_line(step.row.line()); break;
      case Step::Kind::ask:
        for (int field = step.first; field <= step.last; ++field) {
          site.current = question_site(field);
          record[static_cast<std::size_t>(field)] =
              input_.input_text(kQuestions[static_cast<std::size_t>(field)].prompt);
        }
        break;
    }
  }
  screen_.print_line(std::string(kEmailRowStart) + settings_.founder_email);
  screen_.print_line(kCreating);

  for (std::size_t i = 0; i < kAnswerLines.size(); ++i) {
    const AnswerLine& line = kAnswerLines[i];
    site.current = answer_line_site(i);
    switch (line.kind) {
      case AnswerLine::Kind::labelled: {
        const auto field = static_cast<std::size_t>(line.field);
        files_.write_items(kAnswerChannel, {kQuestions[field].label, record[field]});
        break;
      }
      case AnswerLine::Kind::empty: files_.print_line_to(kAnswerChannel, ""); break;
      case AnswerLine::Kind::literal: files_.write_items(kAnswerChannel, {kPositionsLiteral}); break;
    }
  }

  site.current = Site::commit_answer_file;
  files_.commit(kAnswerChannel);
  screen_.print_line(kComplete);
  site.current = Site::closing_prompt;
  input_.input_number(kClosingPrompt);
  site.current = Site::application_end;
  end_program();
}

}  // namespace tvg
