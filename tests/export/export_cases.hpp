// What the export tests share: answer-file records made from nineteen
// answers (the layout as the end-to-end tests write it down), where each of
// a record's lines begins, a sink that keeps what the reader gives, and a
// small RFC 4180 reader to take the CSV apart again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/tvg_e2e.hpp"
#include "export/application_reader.hpp"

namespace tvg::test {

// Nineteen answers, each the tag and the field's number: "B1" to "B19".
inline std::vector<std::string> tagged_answers(const std::string& tag) {
  std::vector<std::string> answers;
  for (int f = 1; f <= 19; ++f) answers.push_back(tag + std::to_string(f));
  return answers;
}

inline std::string tagged_record(const std::string& tag) { return answer_file_record(tagged_answers(tag)); }

// The offset of each of the 23 lines within a record.
inline std::vector<std::size_t> line_starts(const std::string& record) {
  std::vector<std::size_t> starts{0};
  for (std::size_t at = record.find("\r\n"); at != std::string::npos; at = record.find("\r\n", at + 2))
    if (at + 2 < record.size()) starts.push_back(at + 2);
  return starts;
}

struct Recorded {
  struct Application {
    std::uint64_t offset;
    std::vector<std::string> answers;
    friend bool operator==(const Application&, const Application&) = default;
  };
  struct Damage {
    std::uint64_t offset;
    std::string what;
    friend bool operator==(const Damage&, const Damage&) = default;
  };
  std::vector<Application> applications;
  std::vector<Damage> damages;
  friend bool operator==(const Recorded&, const Recorded&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Recorded::Damage& damage) {
  return out << "damage at " << damage.offset << ": " << damage.what;
}

inline std::ostream& operator<<(std::ostream& out, const Recorded::Application& application) {
  out << "application at " << application.offset << ":";
  for (const auto& answer : application.answers) out << " [" << answer << "]";
  return out;
}

inline std::ostream& operator<<(std::ostream& out, const Recorded& recorded) {
  for (const auto& a : recorded.applications) out << "\n  " << a;
  for (const auto& d : recorded.damages) out << "\n  " << d;
  return out;
}

class RecordingSink : public ApplicationSink {
 public:
  void application(const ReadApplication& application) override {
    recorded.applications.push_back(
        {application.offset,
         std::vector<std::string>(application.answers.begin(), application.answers.end())});
  }
  void damage(const ReadDamage& damage) override { recorded.damages.push_back({damage.offset, damage.what}); }

  Recorded recorded;
};

// The reader over `bytes` fed `piece` bytes at a time (0: all at once).
inline Recorded read_answer_file(std::string_view bytes, std::size_t piece = 0) {
  RecordingSink sink;
  ApplicationReader reader(sink);
  if (piece == 0) piece = bytes.size() + 1;
  for (std::size_t at = 0; at < bytes.size(); at += piece) reader.feed(bytes.substr(at, piece));
  reader.finish();
  EXPECT_EQ(reader.all_whole(), sink.recorded.damages.empty());
  return sink.recorded;
}

// RFC 4180 rows: fields split at commas, quoted fields unquoted, rows
// ended by CR LF (required after every row).
inline std::vector<std::vector<std::string>> parse_csv(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else if (text[i] == '"') {
          ++i;
          break;
        } else {
          field += text[i];
        }
      }
    }
    while (i < text.size() && text[i] != ',' && text[i] != '\r') field += text[i++];
    row.push_back(field);
    field.clear();
    if (i < text.size() && text[i] == ',') {
      ++i;
    } else {
      EXPECT_EQ(text.substr(i, 2), "\r\n") << "a row must end in CR LF";
      i += 2;
      rows.push_back(row);
      row.clear();
    }
  }
  return rows;
}

}  // namespace tvg::test
