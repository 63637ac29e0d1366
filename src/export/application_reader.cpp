// The answer file's reader: each record's lines checked against the
// questionnaire's layout table, the answers taken unescaped between each
// line's opening and its closing quote. An unfinished record stays pending
// and is read again from its start when more bytes come.
#include "export/application_reader.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "export/cp437_text.hpp"
#include "files/append_search.hpp"

namespace tvg {
namespace {

using application_texts::AnswerLine;
using application_texts::kAnswerLines;

constexpr std::size_t kLines = kAnswerLines.size();
constexpr std::size_t kShownBytes = 60;

// An answer may hold any other byte, 1A too: the program writes what was
// typed unchanged. Only the 1A bytes that run to the file's end are padding.
bool ends_line(char byte) { return byte == '\r' || byte == '\n'; }

// Where the run of 1A bytes that ends bytes[from, to) begins (`to` when
// there is none).
std::size_t padding_start(std::string_view bytes, std::size_t from, std::size_t to) {
  while (to > from && bytes[to - 1] == kEndOfText) --to;
  return to;
}

bool all_padding(std::string_view bytes) {
  return bytes.find_first_not_of(kEndOfText) == std::string_view::npos;
}

// What line k of a record begins with: "label"," for a labelled line, the
// whole "literal" for the literal, nothing for an empty line.
const std::array<std::string, kLines>& openings() {
  static const std::array<std::string, kLines> table = [] {
    std::array<std::string, kLines> made;
    for (std::size_t k = 0; k < kLines; ++k) {
      const AnswerLine& line = kAnswerLines[k];
      switch (line.kind) {
        case AnswerLine::Kind::labelled:
          made[k] = "\"" + std::string(application_texts::kQuestions[line.field].label) + "\",\"";
          break;
        case AnswerLine::Kind::literal:
          made[k] = "\"" + std::string(application_texts::kPositionsLiteral) + "\"";
          break;
        case AnswerLine::Kind::empty: break;
      }
    }
    return made;
  }();
  return table;
}

// How a line's bytes (without their line end) fit line k of the layout.
enum class Fit { fits, unclosed, other };

Fit fit(std::size_t k, std::string_view content, std::string_view& answer) {
  const std::string& opening = openings()[k];
  switch (kAnswerLines[k].kind) {
    case AnswerLine::Kind::labelled:
      if (!content.starts_with(opening)) return Fit::other;
      if (content.size() <= opening.size() || content.back() != '"') return Fit::unclosed;
      answer = content.substr(opening.size(), content.size() - opening.size() - 1);
      return Fit::fits;
    case AnswerLine::Kind::literal: return content == opening ? Fit::fits : Fit::other;
    case AnswerLine::Kind::empty: return content.empty() ? Fit::fits : Fit::other;
  }
  return Fit::other;
}

bool fits(std::size_t k, std::string_view content) {
  std::string_view unused;
  return fit(k, content, unused) == Fit::fits;
}

// The bytes that show a labelled line k with the next line run into it:
// its closing quote, then the next line's opening. Nothing where the next
// line is empty or the literal (a lost line end there reads as a missing
// line). After line 23 comes the next application's first line.
std::optional<std::string> joined_marker(std::size_t k) {
  const std::size_t next = (k + 1) % kLines;
  if (kAnswerLines[k].kind != AnswerLine::Kind::labelled) return std::nullopt;
  if (kAnswerLines[next].kind != AnswerLine::Kind::labelled) return std::nullopt;
  return "\"" + openings()[next];
}

std::string line_name(std::size_t k) { return "line " + std::to_string(k + 1); }

// Line k as the layout has it, for a message.
std::string described(std::size_t k) {
  if (kAnswerLines[k].kind == AnswerLine::Kind::empty) return "an empty line";
  std::string shown = openings()[k];
  if (kAnswerLines[k].kind == AnswerLine::Kind::labelled)
    shown.resize(shown.size() - 2);  // up to the label's quote
  return shown;
}

// A line as found (its bytes decoded, cut after kShownBytes of them).
std::string shown(std::string_view content) {
  if (content.empty()) return "an empty line";
  std::string text;
  append_cp437_as_utf8(text, content.substr(0, kShownBytes));
  if (content.size() > kShownBytes) text += "…";
  return text;
}

}  // namespace

// A damaged record as read_record finds it: what is wrong, and where the
// skipping of its bytes goes on unless the next application turns out to
// begin inside it.
struct ApplicationReader::Failure {
  std::size_t start;                          // the record's first byte
  std::array<std::size_t, kLines + 1> lines;  // the starts of the lines read, up to `line`
  std::size_t line;                           // index of the line found wrong
  std::size_t seen_end;                       // the last place the next application may begin
  std::string what;
  std::size_t resume;
};

void ApplicationReader::feed(std::string_view bytes) {
  pending_.append(bytes);
  parse(false);
}

void ApplicationReader::finish() { parse(true); }

void ApplicationReader::parse(bool at_end) {
  std::size_t pos = 0;
  while (step(pos, at_end) == Outcome::progressed) {
  }
  pending_.erase(0, pos);
  base_ += pos;
}

ApplicationReader::Outcome ApplicationReader::step(std::size_t& pos, bool at_end) {
  if (mode_ == Mode::skipping) return skip(pos, at_end);
  while (pos < pending_.size() && pending_[pos] == kEndOfText) ++pos;  // padding, or the file's end
  if (pos == pending_.size()) return at_end ? Outcome::finished : Outcome::need_more;
  return read_record(pos, at_end);
}

// Skips the bytes of a damaged record up to where an application begins.
ApplicationReader::Outcome ApplicationReader::skip(std::size_t& pos, bool at_end) {
  const std::string& first = openings()[0];
  const std::size_t found = std::string_view(pending_).find(first, pos);
  if (found != std::string_view::npos) {
    pos = found;
    mode_ = Mode::record_start;
    return Outcome::progressed;
  }
  if (at_end) {
    pos = pending_.size();
    return Outcome::finished;
  }
  // The last few bytes may be the start of an opening that the next feed completes.
  const std::size_t keep = std::min(pending_.size(), first.size() - 1);
  pos = std::max(pos, pending_.size() - keep);
  return Outcome::need_more;
}

ApplicationReader::Outcome ApplicationReader::read_record(std::size_t& pos, bool at_end) {
  const std::string_view bytes(pending_);
  Failure failure{.start = pos, .lines = {}, .line = 0, .seen_end = 0, .what = {}, .resume = 0};
  std::array<std::string_view, application_texts::field_count> answers;
  std::size_t p = pos;
  auto failed = [&](std::size_t k, std::size_t seen_end, std::string what, std::size_t resume) {
    failure.line = k;
    failure.seen_end = seen_end;
    failure.what = std::move(what);
    failure.resume = resume;
    return fail(pos, failure);
  };

  for (std::size_t k = 0; k < kLines; ++k) {
    const std::size_t line = p;
    failure.lines[k] = line;
    auto at = [&] { return " (at offset " + std::to_string(base_ + line) + ")"; };
    if (line == bytes.size() && !at_end) return Outcome::need_more;

    const std::size_t scan_end = std::min(bytes.size(), line + ApplicationReader::kLongestLine + 1);
    const char* found = std::find_if(bytes.data() + line, bytes.data() + scan_end, ends_line);
    const auto terminator = static_cast<std::size_t>(found - bytes.data());
    const bool terminated = terminator < scan_end;
    const bool overlong = !terminated && scan_end - line > ApplicationReader::kLongestLine;
    if (!terminated && !overlong && !at_end) return Outcome::need_more;
    if (!terminated) {
      // No line end: the file ends, padding or not, or the line is too long.
      // A line of 1A bytes longer than any line can be is padding too, so
      // the bytes held stay bounded, wherever the padding ends.
      const std::size_t padding = padding_start(bytes, line, scan_end);
      if (overlong && padding == scan_end)
        return failed(k, scan_end,
                      line_name(k) + at() + " is longer than " +
                          std::to_string(ApplicationReader::kLongestLine) + " bytes",
                      scan_end);
      std::string what;
      if (padding == line)
        what = std::string(overlong ? "the application" : "the file") + " ends after line " +
               std::to_string(k) + " of " + std::to_string(kLines);
      else if (padding < scan_end)
        what = line_name(k) + at() + " is cut off by the end-of-file byte 1A";
      else
        what = "the file ends inside " + line_name(k) + at();
      return failed(k, padding, std::move(what), padding);
    }

    const std::string_view content = bytes.substr(line, terminator - line);
    std::size_t next = terminator + 1;
    switch (bytes[terminator]) {
      case '\r':
        if (next == bytes.size() && !at_end) return Outcome::need_more;
        if (next < bytes.size() && bytes[next] == '\n') {
          ++next;
          break;
        }
        // The next application may begin right after the CR (a line torn
        // there): its opening must be in view to tell.
        if (!at_end && bytes.size() < next + openings()[0].size()) return Outcome::need_more;
        return failed(k, next, line_name(k) + at() + " ends in CR without LF", next);
      default: return failed(k, terminator, line_name(k) + at() + " ends in LF without CR", next);
    }

    std::string_view answer;
    switch (fit(k, content, answer)) {
      case Fit::fits: break;
      case Fit::unclosed:
        return failed(k, terminator, line_name(k) + at() + ": the answer has no closing double quote", next);
      case Fit::other:
        if (k + 1 < kLines && fits(k + 1, content))
          return failed(k, terminator,
                        line_name(k) + " is missing: expected " + described(k) + " at offset " +
                            std::to_string(base_ + line),
                        next);
        return failed(k, terminator,
                      line_name(k) + at() + ": expected " + described(k) + ", found " + shown(content), next);
    }
    if (const auto marker = joined_marker(k); marker && answer.find(*marker) != std::string_view::npos) {
      const std::string whose = k + 1 < kLines ? line_name(k + 1) : "the next application's first line";
      return failed(k, terminator,
                    line_name(k) + at() + " holds " + whose + " too: the line end between them is lost",
                    next);
    }
    if (kAnswerLines[k].kind == AnswerLine::Kind::labelled)
      answers[static_cast<std::size_t>(kAnswerLines[k].field)] = answer;
    p = next;
  }

  current_.offset = base_ + failure.start;
  for (std::size_t f = 0; f < answers.size(); ++f) {
    current_.answers[f].clear();
    append_cp437_as_utf8(current_.answers[f], answers[f]);
  }
  sink_.application(current_);
  pos = p;
  return Outcome::progressed;
}

// Reports a damaged record. Where the next application begins among the
// bytes looked at (an application added after a torn one starts right
// after its last byte, in the middle of a line), that is the damage, and
// reading goes on there.
ApplicationReader::Outcome ApplicationReader::fail(std::size_t& pos, const Failure& failure) {
  std::size_t next = std::string_view(pending_).find(openings()[0], failure.start + 1);
  if (next > failure.seen_end) next = std::string_view::npos;
  std::string what = failure.what;
  pos = failure.resume;
  mode_ = Mode::skipping;
  if (next != std::string_view::npos) {
    std::size_t j = 0;
    while (j < failure.line && failure.lines[j + 1] <= next) ++j;
    const std::string begins = "the next one begins at offset " + std::to_string(base_ + next);
    // Padding between the two: the next one was added at the append
    // position of a file that ended in a torn application and 1A bytes.
    if (all_padding(std::string_view(pending_).substr(failure.lines[j], next - failure.lines[j]))) {
      what = "the application ends after line " + std::to_string(j) + " of " + std::to_string(kLines) + "; " +
             begins;
    } else {
      what = line_name(j) + " (at offset " + std::to_string(base_ + failure.lines[j]) +
             ") is cut off: " + begins;
    }
    pos = next;
    mode_ = Mode::record_start;
  }
  ++damaged_;
  sink_.damage({base_ + failure.start, std::move(what)});
  return Outcome::progressed;
}

}  // namespace tvg
