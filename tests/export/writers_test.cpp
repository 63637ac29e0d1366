// The formats by name, and the bytes of a CSV row and a JSON line for
// answers that need quoting or escaping in each.
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "export/export.hpp"
#include "export/export_fields.hpp"

namespace tvg {
namespace {

ReadApplication application_with(const std::vector<std::string>& first_answers) {
  ReadApplication application;
  for (std::size_t i = 0; i < application.answers.size(); ++i)
    application.answers[i] = i < first_answers.size() ? first_answers[i] : "a" + std::to_string(i + 1);
  return application;
}

const std::vector<std::string> kAwkwardAnswers = {
    "plain", "a, b", "say \"hi\"", "\"a\",\"b\"", "", " blanks ", "Ωλ ☺ ▓", "back\\slash",
};

TEST(ExportFormat, OnlyTheTwoNamesInLowerCaseNameAFormat) {
  EXPECT_EQ(export_format_named("csv"), ExportFormat::csv);
  EXPECT_EQ(export_format_named("json"), ExportFormat::json);
  for (const char* name : {"", "CSV", "Json", "jsonl", "csv ", "xml"})
    EXPECT_EQ(export_format_named(name), std::nullopt) << name;
}

TEST(ExportFormat, CsvIsAHeaderOfTheFieldNamesAndAQuotedRowPerApplication) {
  ExportWriter writer(ExportFormat::csv);
  std::string out;
  writer.append_header(out);
  EXPECT_EQ(out,
            "handle,real_name,other_aliases,email,years_in_scene,top_boards,hours_online_weekly,runs_board,"
            "distro_site,courier,coder,ansi_artist,graphics,music,supplier,megs_held,willing_to_share,"
            "law_enforcement_relation,would_turn_in\r\n");
  out.clear();
  writer.append_record(application_with(kAwkwardAnswers), out);
  EXPECT_EQ(out,
            "plain,\"a, b\",\"say \"\"hi\"\"\",\"\"\"a\"\",\"\"b\"\"\",, blanks ,Ωλ ☺ ▓,back\\slash,"
            "a9,a10,a11,a12,a13,a14,a15,a16,a17,a18,a19\r\n");
}

TEST(ExportFormat, JsonIsAnObjectOnALineWithTheFieldNamesInOrder) {
  ExportWriter writer(ExportFormat::json);
  std::string out;
  writer.append_header(out);
  EXPECT_EQ(out, "");
  const std::string start =
      R"({"handle":"plain","real_name":"a, b","other_aliases":"say \"hi\"","email":"\"a\",\"b\"",)";
  // The second application's object holds its own answers only.
  const ReadApplication applications[] = {application_with(kAwkwardAnswers), application_with({"", "x"})};
  for (const ReadApplication& application : applications) {
    out.clear();
    writer.append_record(application, out);
    ASSERT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
    if (&application == &applications[0]) {
      EXPECT_EQ(out.substr(0, start.size()), start);
    }
    const auto object = nlohmann::ordered_json::parse(out);
    ASSERT_EQ(object.size(), kExportFields.size());
    std::size_t i = 0;
    for (const auto& [key, value] : object.items()) {
      EXPECT_EQ(key, kExportFields[i].name);
      EXPECT_EQ(value, application.answers[i]);
      ++i;
    }
  }
}

}  // namespace
}  // namespace tvg
