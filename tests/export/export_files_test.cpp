// Whole exports of real files: applications that the built program made,
// round-tripped field by field through CSV and JSON Lines with their file
// and offset; damaged, missing and unreadable files among whole ones; a
// file that ends in a torn application; an answer holding 1A; standard
// input; a failed write, and a failed read of files made to fail; and the
// shared lock, against a burst that holds the file and against an output
// that nobody reads.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "export/export_cases.hpp"
#include "export/export_files.hpp"
#include "platform/files/export_host.hpp"
#include "support/file_locks.hpp"

namespace tvg::test {
namespace {

struct Exported {
  int status = -1;
  std::string out;
  std::string err;
};

std::string contents(int fd) {
  std::string bytes;
  char buffer[65536];
  ssize_t n = 0;
  lseek(fd, 0, SEEK_SET);
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  return bytes;
}

Exported run_export(ExportFormat format, const std::vector<std::string>& names, int out_fd = -1) {
  const int out = out_fd >= 0 ? out_fd : memfd_create("out", MFD_CLOEXEC);
  const int err = memfd_create("err", MFD_CLOEXEC);
  Exported result;
  PosixAnswerFiles files;
  DescriptorOutput out_to(out);
  DescriptorOutput err_to(err);
  result.status = export_files(format, names, files, out_to, err_to);
  if (out_fd < 0) {
    result.out = contents(out);
    close(out);
  }
  result.err = contents(err);
  close(err);
  return result;
}

std::vector<std::string> csv_row(const std::vector<std::string>& cp437_answers) {
  std::vector<std::string> row;
  for (const auto& answer : cp437_answers) row.push_back(cp437_to_utf8(answer));
  return row;
}

// The CSV header's fields and each JSON object's keys.
std::vector<std::string> field_names() {
  return {"handle",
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
          "source",
          "offset"};
}

// A CSV row: the answers, then the file's name and the offset.
std::vector<std::string> placed(std::vector<std::string> answers, const std::string& source,
                                std::size_t offset) {
  answers.push_back(source);
  answers.push_back(std::to_string(offset));
  return answers;
}

// JSON Lines: each object's keys, and its values as text (the offset as the
// digits of its number).
struct JsonLines {
  std::vector<std::vector<std::string>> keys;
  std::vector<std::vector<std::string>> values;
};

JsonLines parse_json_lines(const std::string& text) {
  JsonLines lines;
  std::size_t from = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', from)) {
    const auto object = nlohmann::ordered_json::parse(text.substr(from, end - from));
    std::vector<std::string> keys;
    std::vector<std::string> values;
    for (const auto& [key, value] : object.items()) {
      keys.push_back(key);
      values.push_back(key == "offset" ? std::to_string(value.get<std::uint64_t>())
                                       : value.get<std::string>());
    }
    lines.keys.push_back(keys);
    lines.values.push_back(values);
    from = end + 1;
  }
  EXPECT_EQ(from, text.size()) << "the last object ends its line";
  return lines;
}

// The file `name` exported whole as `rows` in both formats (each row the
// answers, source and offset), with status 0 and nothing on standard error.
void expect_both_formats(const std::string& name, const std::vector<std::vector<std::string>>& rows) {
  const Exported csv = run_export(ExportFormat::csv, {name});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.err, "");
  std::vector<std::vector<std::string>> table = {field_names()};
  table.insert(table.end(), rows.begin(), rows.end());
  EXPECT_EQ(parse_csv(csv.out), table);

  const Exported json = run_export(ExportFormat::json, {name});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, "");
  const JsonLines objects = parse_json_lines(json.out);
  EXPECT_EQ(objects.keys, std::vector(rows.size(), field_names()));
  EXPECT_EQ(objects.values, rows);
}

// ---- Applications the program made ----------------------------------------

class ExportOfTheProgramsFile : public TvgTest {
 protected:
  // The keys of a run: the menu choice, Enter to continue, the lines typed,
  // Enter at the closing prompt.
  static std::string keys(const std::vector<std::string>& typed) {
    std::string in = "2\r\r";
    for (const auto& line : typed) in += line + "\r";
    return in + "\r";
  }

  static std::string bytes_between(int from, int to) {
    std::string bytes;
    for (int b = from; b <= to; ++b)
      if (b != '"' && b != ',') bytes += static_cast<char>(b);
    return bytes;
  }
};

TEST_F(ExportOfTheProgramsFile, EveryFieldOfEachApplicationComesBackInBothFormats) {
  // Every byte that a line can hold, commas in quotes, double quotes inside
  // an answer, blanks trimmed, an empty answer.
  const std::vector<std::string> typed = {"Zed \"the\" Man",
                                          "\"Doe, John\"",
                                          bytes_between(0x21, 0x7F),
                                          bytes_between(0x80, 0xBF),
                                          bytes_between(0xC0, 0xFF),
                                          "\"BBS One (555), BBS Two (556)\"",
                                          "a\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19z",
                                          "  Y  ",
                                          "",
                                          "Y",
                                          "\"Y C, Pascal\"",
                                          "N",
                                          "N",
                                          "Y",
                                          "N",
                                          "1200",
                                          "Yes",
                                          "No",
                                          "Never"};
  std::vector<std::string> stored = typed;
  stored[1] = "Doe, John";
  stored[5] = "BBS One (555), BBS Two (556)";
  stored[7] = "Y";
  stored[10] = "Y C, Pascal";
  const std::vector<std::string> empty(19, "");
  for (const auto* answers : {&typed, &empty}) {
    const auto run_result = run(keys(*answers));
    ASSERT_EQ(run_result.status, ExitStatus::code(0)) << run_result.err;
  }
  ASSERT_TRUE(same_bytes(answer_file_record(stored) + answer_file_record(empty),
                         read_file(answer_file()).value_or("<no file>")));

  const std::string name = answer_file().string();
  const std::size_t second = answer_file_record(stored).size();
  const std::vector rows = {placed(csv_row(stored), name, 0), placed(csv_row(empty), name, second)};
  expect_both_formats(name, rows);
}

// ---- Damage, missing files, standard input, a failed write ----------------

TEST(ExportFiles, ReportsEachDamagedApplicationAndUnreadableFileAndExportsTheRest) {
  TempDir dir;
  const std::string a = tagged_record("A");
  const std::string c = tagged_record("C");
  std::string b = tagged_record("B");
  const std::size_t line5 = line_starts(b)[4];
  b.replace(b.find("Years on"), 8, "Years in");
  write_file(dir / "ONE.APP", a + b + c);
  write_file(dir / "TWO.APP", tagged_record("D") + std::string(40, '\x1a'));
  write_file(dir / "EMPTY.APP", "");
  std::filesystem::create_directory(dir / "DIR");
  const std::string one = (dir / "ONE.APP").string();
  const std::string two = (dir / "TWO.APP").string();
  const std::string missing = (dir / "MISSING.APP").string();
  const std::string directory = (dir / "DIR").string();

  const Exported all = run_export(ExportFormat::csv, {one, missing, directory, two});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.err, "tvg: " + one + ": offset " + std::to_string(a.size()) + ": line 5 (at offset " +
                         std::to_string(a.size() + line5) +
                         "): expected \"Years on scene - \", found \"Years in scene - \",\"B5\"\n"
                         "tvg: " +
                         missing +
                         ": No such file or directory\n"
                         "tvg: " +
                         directory + ": Is a directory\n");
  EXPECT_EQ(parse_csv(all.out), (std::vector{field_names(), placed(tagged_answers("A"), one, 0),
                                             placed(tagged_answers("C"), one, a.size() + b.size()),
                                             placed(tagged_answers("D"), two, 0)}))
      << "one header for all files";

  const Exported whole = run_export(ExportFormat::json, {two, two});
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.err, "");
  EXPECT_EQ(parse_json_lines(whole.out).values,
            (std::vector{placed(tagged_answers("D"), two, 0), placed(tagged_answers("D"), two, 0)}));

  // The header comes with the first file read: none when no file could be.
  const Exported unread = run_export(ExportFormat::csv, {missing, directory});
  EXPECT_EQ(unread.status, 1);
  EXPECT_EQ(unread.err,
            "tvg: " + missing + ": No such file or directory\ntvg: " + directory + ": Is a directory\n");
  EXPECT_EQ(unread.out, "");
  const Exported empty = run_export(ExportFormat::csv, {missing, (dir / "EMPTY.APP").string()});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(parse_csv(empty.out), std::vector<std::vector<std::string>>{field_names()});
}

// A file whose last application is torn, as a crash in the middle of an
// application by another program leaves it: the end of the file is where
// the torn one is reported, and the next file is still read.
TEST(ExportFiles, AnApplicationTornAtTheEndOfAFileIsReportedWhenTheFileEnds) {
  TempDir dir;
  const std::string a = tagged_record("A");
  const std::string b = tagged_record("B");
  const std::size_t line8 = line_starts(b)[7];
  write_file(dir / "TORN.APP", a + b.substr(0, line8 + 4));
  write_file(dir / "WHOLE.APP", tagged_record("D"));
  const std::string torn = (dir / "TORN.APP").string();
  const std::string whole = (dir / "WHOLE.APP").string();

  const Exported exported = run_export(ExportFormat::csv, {torn, whole});
  EXPECT_EQ(exported.status, 1);
  EXPECT_EQ(exported.err, "tvg: " + torn + ": offset " + std::to_string(a.size()) +
                              ": the file ends inside line 8 (at offset " + std::to_string(a.size() + line8) +
                              ")\n");
  EXPECT_EQ(parse_csv(exported.out), (std::vector{field_names(), placed(tagged_answers("A"), torn, 0),
                                                  placed(tagged_answers("D"), whole, 0)}));
}

// The reproduction as it reached us: an answer holding 1A, in a file padded
// as a DOS copy pads it, is exported with the glyph of 1A.
TEST(ExportFiles, AnAnswerHoldingTheEndOfFileByteIsExportedInBothFormats) {
  TempDir dir;
  std::vector<std::string> answers = tagged_answers("B");
  answers[0] =
      "a\x1a"
      "b";
  const std::string a = tagged_record("A");
  const std::string b = answer_file_record(answers);
  ASSERT_NE(b.find("\x22\x48\x61\x6E\x64\x6C\x65\x20\x2D\x20\x22\x2C\x22\x61\x1A\x62\x22\x0D\x0A"),
            std::string::npos);
  write_file(dir / "TVG.APP", a + b + std::string(100, '\x1a'));
  const std::string name = (dir / "TVG.APP").string();
  std::vector<std::string> expected = tagged_answers("B");
  expected[0] = "a\u2192b";
  const std::vector rows = {placed(tagged_answers("A"), name, 0), placed(expected, name, a.size())};

  expect_both_formats(name, rows);
}

TEST(ExportFiles, TheNameDashIsStandardInputReadToItsEnd) {
  const std::string a = tagged_record("A");
  const std::string c = tagged_record("C");
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  const std::string bytes = a + "junk\r\n" + c;
  ASSERT_EQ(write(p[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(p[1]);
  const int saved = dup(STDIN_FILENO);
  dup2(p[0], STDIN_FILENO);
  close(p[0]);
  const Exported exported = run_export(ExportFormat::csv, {"-"});
  dup2(saved, STDIN_FILENO);
  close(saved);
  EXPECT_EQ(exported.status, 1);
  const std::string at = std::to_string(a.size());
  EXPECT_EQ(exported.err, "tvg: standard input: offset " + at + ": line 1 (at offset " + at +
                              "): expected \"Handle - \", found junk\n");
  EXPECT_EQ(parse_csv(exported.out), (std::vector{field_names(), placed(tagged_answers("A"), "-", 0),
                                                  placed(tagged_answers("C"), "-", a.size() + 6)}));
}

// A failed write is the one thing reported: neither the damage read before
// it nor the record it left unread (cut off at a read's end, then padding).
TEST(ExportFiles, AFailedWriteIsReportedAloneAndEndsTheExportWithStatusOne) {
  TempDir dir;
  const std::string a = tagged_record("A");
  std::string many;
  while (many.size() < (std::size_t{1} << 19)) many += a;  // reads of 256 KiB that end inside a record
  write_file(dir / "SMALL.APP", a);
  write_file(dir / "PADDED.APP", many + std::string(100, '\x1a'));
  write_file(dir / "DAMAGED.APP", a + "junk\r\n" + many + std::string(100, '\x1a'));
  const std::vector<std::string> names = {(dir / "SMALL.APP").string(), (dir / "PADDED.APP").string(),
                                          (dir / "DAMAGED.APP").string()};
  for (const std::vector<std::string>& files :
       {std::vector{names[0]}, std::vector{names[1]}, std::vector{names[2]}, names}) {
    SCOPED_TRACE(files.back());
    for (ExportFormat format : {ExportFormat::csv, ExportFormat::json}) {
      const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
      // cppcheck-suppress resourceLeak ; the assertion returns only when the open failed
      ASSERT_GE(full, 0);
      const Exported exported = run_export(format, files, full);
      close(full);
      EXPECT_EQ(exported.status, 1);
      EXPECT_EQ(exported.err, "tvg: write error: No space left on device\n");
    }
  }
  // A pipe that nobody reads any more, with SIGPIPE ignored.
  struct sigaction ignore {};
  struct sigaction saved {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved);
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  close(p[0]);
  const Exported exported = run_export(ExportFormat::csv, {names[1], names[2]}, p[1]);
  close(p[1]);
  sigaction(SIGPIPE, &saved, nullptr);
  EXPECT_EQ(exported.status, 1);
  EXPECT_EQ(exported.err, "tvg: write error: Broken pipe\n");
}

// Files whose reads fail once their bytes are read, as a failing disk's
// would, and outputs that keep what is written.
class FailingReads : public AnswerFiles {
 public:
  struct File {
    std::string bytes;
    int error;  // of the read after the bytes; 0: their end
  };
  explicit FailingReads(std::map<std::string, File, std::less<>> files) : files_(std::move(files)) {}

  HostResult<std::unique_ptr<AnswerFileBytes>> open(std::string_view path) override {
    const auto found = files_.find(path);
    if (found == files_.end()) return {.value = nullptr, .error = ENOENT};
    return {.value = std::make_unique<Reading>(found->second), .error = 0};
  }
  HostResult<std::unique_ptr<AnswerFileBytes>> open_standard_input() override {
    return {.value = nullptr, .error = EBADF};
  }

 private:
  class Reading : public AnswerFileBytes {
   public:
    explicit Reading(const File& file) : file_(file) {}
    HostResult<std::size_t> read(std::span<char> into) override {
      const std::size_t count = file_.bytes.copy(into.data(), into.size(), at_);
      at_ += count;
      return {.value = count, .error = count == 0 ? file_.error : 0};
    }

   private:
    const File& file_;
    std::size_t at_ = 0;
  };

  std::map<std::string, File, std::less<>> files_;
};

struct KeptOutput : ExportOutput {
  int write(std::string_view bytes) override {
    kept += bytes;
    return 0;
  }
  std::string kept;
};

// The failed read is the file's report: the application it cut short is
// not reported as torn, and the next file is read.
TEST(ExportFiles, AFailedReadIsReportedWithItsReasonInPlaceOfTheApplicationItCut) {
  const std::string a = tagged_record("A");
  FailingReads files(
      {{"CUT.APP", {a + tagged_record("B").substr(0, 100), EIO}}, {"NEXT.APP", {tagged_record("D"), 0}}});
  KeptOutput out;
  KeptOutput err;
  EXPECT_EQ(export_files(ExportFormat::csv, {"CUT.APP", "NEXT.APP"}, files, out, err), 1);
  EXPECT_EQ(err.kept, "tvg: CUT.APP: Input/output error\n");
  EXPECT_EQ(parse_csv(out.kept), (std::vector{field_names(), placed(tagged_answers("A"), "CUT.APP", 0),
                                              placed(tagged_answers("D"), "NEXT.APP", 0)}));
}

// ---- The shared lock ------------------------------------------------------

TEST(ExportFiles, WaitsForAnApplicationBeingAddedAndReadsItWhole) {
  TempDir dir;
  const auto path = dir / "TVG.APP";
  const std::string a = tagged_record("A");
  const std::string b = tagged_record("B");
  write_file(path, a + b.substr(0, 300));
  std::optional<HeldLock> burst(std::in_place, path);

  std::atomic<bool> done{false};
  Exported exported;
  std::thread exporter([&] {
    exported = run_export(ExportFormat::csv, {path.string()});
    done = true;
  });
  const bool waits = wait_until([&] { return file_locks(path).waiting == 1; });
  EXPECT_TRUE(waits);
  EXPECT_FALSE(done);
  {
    std::ofstream rest(path, std::ios::binary | std::ios::app);
    rest << b.substr(300);
  }
  burst.reset();
  exporter.join();
  EXPECT_EQ(exported.status, 0);
  EXPECT_EQ(exported.err, "");
  EXPECT_EQ(parse_csv(exported.out),
            (std::vector{field_names(), placed(tagged_answers("A"), path.string(), 0),
                         placed(tagged_answers("B"), path.string(), a.size())}));
}

TEST(ExportFiles, LetsTheLockGoWhileItsOutputWaitsForAReader) {
  TempDir dir;
  const auto path = dir / "TVG.APP";
  std::string many;
  const int count = 3000;  // some 2 MB of output: far more than a pipe holds
  for (int i = 0; i < count; ++i) many += tagged_record("R");
  write_file(path, many);
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  const int capacity = fcntl(p[1], F_GETPIPE_SZ);

  std::atomic<bool> done{false};
  Exported exported;
  std::thread exporter([&] {
    exported = run_export(ExportFormat::csv, {path.string()}, p[1]);
    close(p[1]);
    done = true;
  });
  // The export is held up by the full pipe, in the middle of the file.
  const bool full = wait_until([&] {
    int queued = 0;
    return ioctl(p[0], FIONREAD, &queued) == 0 && queued == capacity;
  });
  EXPECT_TRUE(full);
  EXPECT_FALSE(done);
  // An applicant's burst gets the lock at once meanwhile.
  const int applicant = open(path.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_EQ(flock(applicant, LOCK_EX | LOCK_NB), 0) << "the export still holds the lock";
  close(applicant);

  std::string out;
  char buffer[65536];
  ssize_t n = 0;
  while ((n = read(p[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  exporter.join();
  close(p[0]);
  EXPECT_EQ(exported.status, 0);
  EXPECT_EQ(parse_csv(out).size(), static_cast<std::size_t>(count + 1));
}

}  // namespace
}  // namespace tvg::test
