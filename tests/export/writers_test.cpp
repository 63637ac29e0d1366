// The bytes of a CSV row and a JSON line for answers that need quoting or
// escaping in each.
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "export/export.hpp"

namespace tvg {
namespace {

// Builds a whole application from its leading answers. Any position past the end of
// `first_answers` gets "a" and its number counted from one, so eight given answers leave index 8
// as "a9" and the last as "a19". A value that lands in the wrong column therefore shows in the
// output.
ReadApplication application_with(const std::vector<std::string>& first_answers, std::uint64_t offset = 0) {
  ReadApplication application;
  application.offset = offset;
  for (std::size_t i = 0; i < application.answers.size(); ++i)
    application.answers[i] = i < first_answers.size() ? first_answers[i] : "a" + std::to_string(i + 1);
  return application;
}

// Each entry tries a different rule. In CSV only a comma or a double quote brings quoting here:
// the blanks, the empty answer, the UTF-8 text and the backslash go out bare. JSON must escape the
// double quotes and the backslash.
const std::vector<std::string> kAwkwardAnswers = {
    "plain", "a, b", "say \"hi\"", "\"a\",\"b\"", "", " blanks ", "Ωλ ☺ ▓", "back\\slash",
};

TEST(ExportFormat, CsvIsAHeaderOfTheFieldNamesAndAQuotedRowPerApplication) {
  ExportWriter writer(ExportFormat::csv);
  std::string out;
  writer.append_header(out);
  EXPECT_EQ(out,
            "handle,real_name,other_aliases,email,years_in_scene,top_boards,hours_online_weekly,runs_board,"
            "distro_site,courier,coder,ansi_artist,graphics,music,supplier,megs_held,willing_to_share,"
            "law_enforcement_relation,would_turn_in,source,offset\r\n");
  out.clear();
  // The offset is the largest 64-bit unsigned value, which would come out as -1 if it passed
  // through a signed type.
  writer.append_record(application_with(kAwkwardAnswers, 18446744073709551615U), "archive/TVG.APP", out);
  EXPECT_EQ(out,
            "plain,\"a, b\",\"say \"\"hi\"\"\",\"\"\"a\"\",\"\"b\"\"\",, blanks ,Ωλ ☺ ▓,back\\slash,"
            "a9,a10,a11,a12,a13,a14,a15,a16,a17,a18,a19,archive/TVG.APP,18446744073709551615\r\n");
  // The file's name as given, quoted where it needs it.
  out.clear();
  writer.append_record(application_with({}, 0), "a, \"b\".APP", out);
  EXPECT_TRUE(out.ends_with(",a19,\"a, \"\"b\"\".APP\",0\r\n")) << out;
}

TEST(ExportFormat, JsonIsAnObjectOnALineWithTheFieldNamesInOrder) {
  ExportWriter writer(ExportFormat::json);
  std::string out;
  writer.append_header(out);
  EXPECT_EQ(out, "");
  const std::string start =
      R"({"handle":"plain","real_name":"a, b","other_aliases":"say \"hi\"","email":"\"a\",\"b\"",)";
  // The second application's object holds its own answers and place only.
  const struct {
    ReadApplication application;
    std::string source;
  } records[] = {{application_with(kAwkwardAnswers, 1234), "TVG.APP"}, {application_with({"", "x"}, 0), "-"}};
  // Bound by reference, so that the address comparison below can recognise the first record; with
  // a copy it would never match.
  for (const auto& [application, source] : records) {
    out.clear();
    writer.append_record(application, source, out);
    ASSERT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
    if (&application == &records[0].application) {
      EXPECT_EQ(out.substr(0, start.size()), start);
      EXPECT_TRUE(out.ends_with(R"("would_turn_in":"a19","source":"TVG.APP","offset":1234})"
                                "\n"))
          << out;
    }
    // `ordered_json` keeps the keys as they stand in the text. Plain `json` sorts them, and the
    // check of their order would mean nothing.
    const auto object = nlohmann::ordered_json::parse(out);
    std::string keys;
    std::vector<std::string> answers;
    for (const auto& [key, value] : object.items()) {
      keys += (keys.empty() ? "" : ",") + key;
      // Stops after the answers, since the offset that comes last is a number and its conversion
      // to a string would throw.
      if (answers.size() < application.answers.size()) answers.push_back(value);
    }
    EXPECT_EQ(keys,
              "handle,real_name,other_aliases,email,years_in_scene,top_boards,hours_online_weekly,runs_board,"
              "distro_site,courier,coder,ansi_artist,graphics,music,supplier,megs_held,willing_to_share,"
              "law_enforcement_relation,would_turn_in,source,offset");
    EXPECT_EQ(answers, std::vector<std::string>(application.answers.begin(), application.answers.end()));
    EXPECT_EQ(object.at("source"), source);
    EXPECT_EQ(object.at("offset"), application.offset);
    // The equality above would also accept a floating-point 1234.0; this requires an unsigned
    // integer.
    EXPECT_TRUE(object.at("offset").is_number_unsigned());
  }
  // A file's name that is not UTF-8 (a name is bytes) has U+FFFD for what
  // JSON cannot hold.
  out.clear();
  // 0x94 is a UTF-8 continuation byte with no lead byte before it, so it alone is replaced and the
  // letters around it stay.
  writer.append_record(application_with({}), "J\x94rg.APP", out);
  EXPECT_EQ(nlohmann::ordered_json::parse(out).at("source"), "J\uFFFDrg.APP");
}

}  // namespace
}  // namespace tvg
