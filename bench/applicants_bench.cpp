// Applicants at once against one host, without sshd: the built program in 256
// ptys, each answering a whole application with 20 ms between keys, the last
// answers of all spread over one second. Prints the commit latency (last Enter
// to "Complete."), PSS and idle CPU per applicant at the closing prompt, and
// checks that every record is in the file whole.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/application_texts.hpp"
#include "process_counters.hpp"

namespace {

namespace texts = tvg::application_texts;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kApplicants = 256;
constexpr milliseconds kKeyGap{20};
// Across 256 applicants this puts the final Enters some 4 ms apart; a larger window thins out the
// contention for the file.
constexpr milliseconds kCommitWindow{1000};

// One applicant: its pty, the steps still to take (wait for a text, then type
// a line key by key), and the times of its commit.
struct Applicant {
  pid_t pid = -1;
  int master = -1;
  std::string seen;  // output since the last step began
  // Index of the step whose text is awaited. It moves on when the line is queued, not when it is
  // typed, so a finished line shows only in `keys` being empty too.
  std::size_t step = 0;
  std::deque<char> keys;  // the line being typed
  // Earliest moment the front key may go out. Besides the typing gap, it holds the scheduled time
  // of the final Enter.
  Clock::time_point next_key{};
  // The epoch value means the final Enter has not been sent; the search for "Complete." relies on
  // that.
  Clock::time_point last_enter{};
  Clock::time_point complete{};
  bool committed = false;
  bool at_closing_prompt = false;
};

struct Step {
  std::string wait_for;
  std::string line;  // typed with a CR after it
};

// Question 0 gets an answer unique to the applicant; other even questions get "Y" and odd ones
// their own number, so question 3 gets "n3".
std::string answer_of(int n, std::size_t question) {
  if (question == 0) return "Bench " + std::to_string(n);
  return question % 2 == 0 ? "Y" : "n" + std::to_string(question);
}

// Two menu steps precede the questions, so an applicant whose last answer is queued has `step`
// equal to the question count plus 2, the value main compares with.
std::vector<Step> steps_of(int n) {
  std::vector<Step> steps{{"Please Choose One", "2"}, {"Enter to continue", ""}};
  for (std::size_t q = 0; q < texts::kQuestions.size(); ++q)
    steps.push_back({std::string(texts::kQuestions[q].prompt), answer_of(n, q)});
  return steps;
}

// The exact bytes applicant n should leave in the file. They are searched for as one string, so a
// record broken up by another's lines does not match. The closing quote keeps "Bench 1" from
// matching inside "Bench 12".
std::string record_of(int n) {
  std::string record;
  for (const texts::AnswerLine& line : texts::kAnswerLines) {
    switch (line.kind) {
      case texts::AnswerLine::Kind::labelled:
        record += "\"" + std::string(texts::kQuestions[line.field].label) + "\",\"" +
                  answer_of(n, static_cast<std::size_t>(line.field)) + "\"\r\n";
        break;
      case texts::AnswerLine::Kind::empty: record += "\r\n"; break;
      case texts::AnswerLine::Kind::literal:
        record += "\"" + std::string(texts::kPositionsLiteral) + "\"\r\n";
        break;
    }
  }
  return record;
}

double cpu_seconds_of(pid_t pid) { return tvg::bench::counters_of(pid).cpu_seconds; }

// PSS divides each shared page among the processes mapping it, so the values can be summed without
// counting the program's shared pages 256 times. From "Pss: 1234 kB", stol skips the blanks and
// stops at the unit, giving 1234.
long pss_kib_of(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);)
    if (line.starts_with("Pss:")) return std::stol(line.substr(4));
  return -1;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tvg-applicants-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::vector<Applicant> applicants(kApplicants);
  std::vector<std::vector<Step>> steps;
  for (int n = 0; n < kApplicants; ++n) {
    steps.push_back(steps_of(n));
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    Applicant& a = applicants[static_cast<std::size_t>(n)];
    // The child gets the pty's slave side as its terminal and standard streams; the parent keeps
    // the master, through which it types and reads the screen.
    a.pid = forkpty(&a.master, nullptr, nullptr, &size);
    if (a.pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("TERM", "xterm-256color", 1);  // NOLINT(concurrency-mt-unsafe): the forked child has one thread
      execl(TVG_BINARY, "tvg", "-q", static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit ends the child here, before it can go on with the
      // parent's loop and fork applicants itself.
      _exit(127);
    }
    if (a.pid < 0) {
      (void)std::fprintf(stderr, "applicants_bench: forkpty failed for applicant %d\n", n);
      return 1;
    }
  }

  // The last Enter of applicant n is due at commit_start + n * window / N,
  // once every applicant has typed its last answer.
  bool commits_scheduled = false;
  Clock::time_point commit_start{};
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  int at_closing = 0;
  while (at_closing < kApplicants) {
    if (Clock::now() > deadline) {
      (void)std::fprintf(stderr, "applicants_bench: only %d of %d at the closing prompt\n", at_closing,
                         kApplicants);
      return 1;
    }
    // This becomes true again once the final Enters have all gone out, so `commits_scheduled` is
    // what keeps them from being queued twice.
    const bool all_typed_but_enter = std::all_of(
        applicants.begin(), applicants.end(),
        [&](const Applicant& a) { return a.step == texts::kQuestions.size() + 2 && a.keys.empty(); });
    if (all_typed_but_enter && !commits_scheduled) {
      commits_scheduled = true;
      commit_start = Clock::now() + milliseconds(50);
      for (std::size_t n = 0; n < applicants.size(); ++n) {
        applicants[n].keys.push_back('\r');
        // Whole milliseconds after commit_start: applicant 1 is due at 3, applicant 128 at 500 and
        // applicant 255 at 996.
        applicants[n].next_key = commit_start + kCommitWindow * static_cast<long>(n) / kApplicants;
      }
    }
    // Caps the poll at 200 ms, so the deadline is still checked when no key is due and no output
    // comes.
    Clock::time_point next_due = Clock::now() + milliseconds(200);
    for (Applicant& a : applicants) {
      if (!a.keys.empty() && Clock::now() >= a.next_key) {
        const char key = a.keys.front();
        a.keys.pop_front();
        if (write(a.master, &key, 1) != 1) return 1;
        if (key == '\r' && a.step == texts::kQuestions.size() + 2) a.last_enter = Clock::now();
        // Counted from the actual write, so a slow pass delays the typing instead of bunching the
        // keys.
        a.next_key = Clock::now() + kKeyGap;
      }
      if (!a.keys.empty()) next_due = std::min(next_due, a.next_key);
    }
    std::vector<pollfd> fds;
    fds.reserve(applicants.size());
    for (const Applicant& a : applicants) fds.push_back({a.master, POLLIN, 0});
    // Rounded up: with 0.4 ms left, rounding down would give a zero timeout and the loop would
    // spin until the key was due. A time already past gives 0.
    const int timeout =
        static_cast<int>(std::max<long>(0, std::chrono::ceil<milliseconds>(next_due - Clock::now()).count()));
    if (poll(fds.data(), fds.size(), timeout) < 0) continue;
    for (std::size_t n = 0; n < applicants.size(); ++n) {
      // A hangup or error also sets revents; the read below then returns 0 or -1 and the run ends.
      if (fds[n].revents == 0) continue;
      Applicant& a = applicants[n];
      char buffer[4096];
      const ssize_t got = read(a.master, buffer, sizeof buffer);
      if (got <= 0) {
        (void)std::fprintf(stderr, "applicants_bench: applicant %zu ended early\n", n);
        return 1;
      }
      // Output accumulates because an awaited text may arrive split over two reads.
      a.seen.append(buffer, static_cast<std::size_t>(got));
      const std::vector<Step>& mine = steps[n];
      if (a.step < mine.size() && a.keys.empty() && a.seen.find(mine[a.step].wait_for) != std::string::npos) {
        for (const char c : mine[a.step].line) a.keys.push_back(c);
        // The last answer's Enter waits for the commit window.
        if (a.step + 1 < mine.size()) a.keys.push_back('\r');
        a.next_key = std::max(a.next_key, Clock::now() + kKeyGap);
        // Forgets the screen so far, so that the next text is matched only against output that
        // came after this step began.
        a.seen.clear();
        ++a.step;
      }
      // After the last step `seen` is no longer cleared, so "Complete." and the closing prompt are
      // found even if both arrive in one read.
      if (!a.committed && a.last_enter != Clock::time_point{} &&
          a.seen.find("Complete.") != std::string::npos) {
        a.committed = true;
        a.complete = Clock::now();
      }
      if (a.committed && !a.at_closing_prompt &&
          a.seen.find("Press Any Key to Return to the Main Menu") != std::string::npos) {
        a.at_closing_prompt = true;
        ++at_closing;
      }
    }
  }

  // Idle at the closing prompt: memory and CPU per applicant.
  long pss_total = 0;
  for (const Applicant& a : applicants) pss_total += pss_kib_of(a.pid);
  double cpu_before = 0;
  // Both CPU samples are taken in the same order, so each process has about the same interval
  // between its two readings.
  for (const Applicant& a : applicants) cpu_before += cpu_seconds_of(a.pid);
  constexpr int kIdleSeconds = 10;
  std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
  double cpu_after = 0;
  for (const Applicant& a : applicants) cpu_after += cpu_seconds_of(a.pid);

  std::vector<double> latencies;
  Clock::time_point first_enter = Clock::time_point::max();
  Clock::time_point last_complete{};
  for (const Applicant& a : applicants) {
    latencies.push_back(ms(a.complete - a.last_enter));
    first_enter = std::min(first_enter, a.last_enter);
    last_complete = std::max(last_complete, a.complete);
  }
  std::sort(latencies.begin(), latencies.end());

  int statuses_zero = 0;
  // All get their Enter before the first wait, so the programs finish side by side rather than one
  // after another.
  for (Applicant& a : applicants) {
    if (write(a.master, "\r", 1) != 1) return 1;
  }
  for (Applicant& a : applicants) {
    int status = 0;
    waitpid(a.pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++statuses_zero;
    close(a.master);
  }

  std::ifstream in(dir / "TVG.APP", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t whole = 0;
  std::size_t expected_size = 0;
  for (int n = 0; n < kApplicants; ++n) {
    const std::string record = record_of(n);
    // The search alone would accept a record written twice or stray bytes between records;
    // comparing the total size rules those out.
    expected_size += record.size();
    if (file.find(record) != std::string::npos) ++whole;
  }
  std::filesystem::remove_all(dir);

  // Takes a sorted element without interpolation: of 256 values, 0.5 picks index 128 and 0.99
  // picks index 253, the third largest. The min keeps p = 1 inside the vector.
  const auto percentile = [&latencies](double p) {
    return latencies[std::min(latencies.size() - 1,
                              static_cast<std::size_t>(p * static_cast<double>(latencies.size())))];
  };
  std::printf("%-52s %12s\n", "256 applicants at once, 20 ms between keys", "figure");
  // This span includes the spacing of the Enters themselves, about 996 ms, so it stays near a
  // second even if commits are instant.
  std::printf("%-52s %12.0f\n", "first last-Enter to last Complete. (ms)", ms(last_complete - first_enter));
  std::printf("%-52s %12.1f\n", "commit latency, median (ms)", percentile(0.5));
  std::printf("%-52s %12.1f\n", "commit latency, 99th percentile (ms)", percentile(0.99));
  std::printf("%-52s %12.1f\n", "commit latency, worst (ms)", latencies.back());
  std::printf("%-52s %12.0f\n", "PSS per applicant at the closing prompt (KiB)",
              static_cast<double>(pss_total) / kApplicants);
  std::printf("%-52s %12.3f\n", "CPU per applicant idle for 10 s (ms)",
              (cpu_after - cpu_before) * 1000.0 / kApplicants);
  std::printf("%-52s %8zu/%d\n", "whole records in the file", whole, kApplicants);
  std::printf("%-52s %12s\n", "file size as the records' sum", file.size() == expected_size ? "yes" : "NO");
  std::printf("%-52s %8d/%d\n", "exit status 0", statuses_zero, kApplicants);
  // Only the file's contents decide the result; latencies and the programs' exit statuses are just
  // reported.
  return whole == static_cast<std::size_t>(kApplicants) && file.size() == expected_size ? 0 : 1;
}
