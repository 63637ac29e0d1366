// TVG.APP rotated while an applicant answers, in stream mode: removed,
// replaced by a file renamed over it, moved away (with or without an empty
// one made in its place) or cut short at question 9, or renamed while the
// run waits for a lock the test holds. Each time the record lands whole in
// the file that the name TVG.APP names when it is committed, nothing else
// changes, and the run says "Complete." and exits 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/tvg_e2e.hpp"
#include "support/file_locks.hpp"
#include "support/stream_session.hpp"

namespace tvg::test {
namespace {

namespace fs = std::filesystem;

const std::string kOld = "\"Handle - \",\"earlier\"\r\n";

std::vector<std::string> answers() {
  std::vector<std::string> all(19, "C");
  all[0] = "A";
  all[1] = "B";
  return all;
}

std::string keys_for(const std::vector<std::string>& answers, std::size_t from, std::size_t to) {
  std::string keys;
  for (std::size_t i = from; i < to; ++i) keys += answers[i] + "\r";
  return keys;
}

class Rotation : public TvgTest {
 protected:
  std::optional<std::string> bytes_of(const char* name) const { return read_file(dir_ / name); }
};

struct RotationCase {
  const char* what;
  std::function<void(const fs::path& dir)> rotate;
  std::string named_before;  // what TVG.APP holds after the rotation
  const char* old_moved_to;  // where the old file went, or nullptr
};

TEST_F(Rotation, TheRecordLandsInTheFileTheNameNamesAtTheCommit) {
  const RotationCase cases[] = {
      {"rm", [](const fs::path& dir) { fs::remove(dir / "TVG.APP"); }, "", nullptr},
      {"an editor's save: a copy renamed over it",
       [](const fs::path& dir) {
         write_file(dir / "TVG.APP.tmp", kOld + "edited\r\n");
         fs::rename(dir / "TVG.APP.tmp", dir / "TVG.APP");
       },
       kOld + "edited\r\n", nullptr},
      {"mv to another name", [](const fs::path& dir) { fs::rename(dir / "TVG.APP", dir / "TVG.APP.1"); }, "",
       "TVG.APP.1"},
      {"mv to another name, then a new empty one: mv TVG.APP TVG.APP.1 && : > TVG.APP",
       [](const fs::path& dir) {
         fs::rename(dir / "TVG.APP", dir / "TVG.APP.1");
         write_file(dir / "TVG.APP", "");
       },
       "", "TVG.APP.1"},
      {"truncate", [](const fs::path& dir) { fs::resize_file(dir / "TVG.APP", 0); }, "", nullptr},
  };
  const auto all = answers();
  const std::string record = answer_file_record(all);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"TVG.APP", "TVG.APP.1"}) fs::remove(dir_ / name);
    write_file(answer_file(), kOld);
    StreamSession run(program());
    run.send("2\r\r" + keys_for(all, 0, 8));
    ASSERT_TRUE(run.wait_for_output(utf8_to_cp437(kQuestions[8].prompt) + "? ")) << run.out();
    c.rotate(dir_.path());
    run.send(keys_for(all, 8, 19));
    ASSERT_TRUE(run.wait_for_output(kAtClosingPrompt)) << run.out();
    EXPECT_TRUE(same_bytes(c.named_before + record, bytes_of("TVG.APP").value_or("<none>")));
    run.send("\r");
    EXPECT_EQ(run.wait_for_exit(), ExitStatus::code(0));
    EXPECT_TRUE(same_bytes(c.named_before + record, bytes_of("TVG.APP").value_or("<none>")));
    if (c.old_moved_to != nullptr) {
      EXPECT_TRUE(same_bytes(kOld, bytes_of(c.old_moved_to).value_or("<none>")));
    }
  }
}

// The run waits at its first write-out for the lock the test holds on the
// file; the file is moved away meanwhile, and the lock let go: the record
// goes to a new TVG.APP, the moved file stays as it was.
TEST_F(Rotation, ARunWaitingForTheLockFollowsTheNameWhenItGoes) {
  write_file(answer_file(), kOld);
  const auto all = answers();
  std::optional<HeldLock> lock(std::in_place, answer_file());
  StreamSession run(program());
  run.send("2\r\r" + keys_for(all, 0, 19));
  ASSERT_TRUE(run.wait_for_output(utf8_to_cp437(kCreatingRow) + "\r\n")) << run.out();
  ASSERT_TRUE(wait_until([&] { return file_locks(answer_file()).waiting == 1; }, kDefaultDeadline));
  fs::rename(answer_file(), dir_ / "TVG.APP.1");
  lock.reset();
  ASSERT_TRUE(run.wait_for_output(kAtClosingPrompt)) << run.out();
  run.send("\r");
  EXPECT_EQ(run.wait_for_exit(), ExitStatus::code(0));
  EXPECT_TRUE(same_bytes(answer_file_record(all), bytes_of("TVG.APP").value_or("<none>")));
  EXPECT_TRUE(same_bytes(kOld, bytes_of("TVG.APP.1").value_or("<none>")));
}

}  // namespace
}  // namespace tvg::test
