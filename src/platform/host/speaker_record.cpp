// Atomics only, shared by the tone thread and any thread's signal handler.
// Each write to the speaker is made by the one thread that holds the writer
// word, so a tone set on the tone thread can never land after a handler's
// silence; a handler that interrupted its own thread's write, or waits too
// long, writes anyway (the handler's silence must not hang on it).
#include "platform/host/speaker_record.hpp"

#include <unistd.h>

#include <atomic>
#include <ctime>

#include "tune/note_queue.hpp"

namespace tvg::speaker_record {

namespace {

std::atomic<int> speaker_fd{-1};
std::atomic<SpeakerForm> speaker_form{SpeakerForm::console};
std::atomic<std::uint16_t> last{kSilentDivisor};
std::atomic<bool> held{false};
// The thread id of the one writing to the speaker; 0 when none.
std::atomic<pid_t> writer{0};

// pid_t is an int on Linux: the descriptor's assertion covers the writer's.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<SpeakerForm>::is_always_lock_free &&
              std::atomic<std::uint16_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// The holder makes one system call; a few milliseconds is far beyond it.
constexpr int kWriterTries = 500;
constexpr long kWriterPauseNs = 20'000;

// The writer word for this thread: true when taken (release it after),
// false when this thread already held it (a handler on the writing thread)
// or the holder did not let go in time.
class Writer {
 public:
  Writer() noexcept {
    const pid_t self = gettid();
    for (int i = 0; i < kWriterTries; ++i) {
      pid_t none = 0;
      if (writer.compare_exchange_strong(none, self)) {
        taken_ = true;
        return;
      }
      if (none == self) return;
      const timespec pause{0, kWriterPauseNs};
      nanosleep(&pause, nullptr);
    }
  }
  ~Writer() {
    if (taken_) writer.store(0);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

 private:
  bool taken_ = false;
};

void write_tone(std::uint16_t divisor) noexcept {
  const int fd = speaker_fd.load();
  // A failed write changes nothing the tune's time depends on.
  if (fd >= 0) (void)sound_through(speaker_form.load(), fd, divisor);
}

}  // namespace

void arm(int fd, SpeakerForm form) noexcept {
  const Writer only;
  speaker_form.store(form);
  last.store(kSilentDivisor);
  held.store(false);
  speaker_fd.store(fd);
}

void disarm() noexcept {
  const Writer only;
  speaker_fd.store(-1);
  last.store(kSilentDivisor);
  held.store(false);
}

void sound(std::uint16_t divisor) noexcept {
  const Writer only;
  last.store(divisor);
  if (!held.load()) write_tone(divisor);
}

void silence_from_handler() noexcept {
  held.store(true);  // first: a write that starts after this sees it
  const Writer only;
  write_tone(kSilentDivisor);
}

void resume_from_handler() noexcept {
  const Writer only;
  if (!held.exchange(false)) return;
  const std::uint16_t divisor = last.load();
  if (divisor != kSilentDivisor) write_tone(divisor);
}

}  // namespace tvg::speaker_record
