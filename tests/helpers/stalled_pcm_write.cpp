// Test-only library, preloaded into the program: the first snd_pcm_writei
// meets a sound server that stops answering, as at the write that starts
// the stream. With TVG_TEST_FREEZE_PID it stops that process (the test's
// private sound server) and makes the real write, which then waits inside
// the sound library's plugin; without, the write itself never returns.
// Before either it creates the file that TVG_TEST_STALL_MARK names, so that
// the test knows the instant.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

// NOLINTBEGIN(bugprone-reserved-identifier): ALSA's own tag of snd_pcm_t
struct _snd_pcm;
// NOLINTEND(bugprone-reserved-identifier)

namespace {

using WriteI = long (*)(_snd_pcm*, const void*, unsigned long);

std::atomic<bool> met{false};

void mark_the_instant() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing in the program changes its environment
  if (const char* mark = std::getenv("TVG_TEST_STALL_MARK")) {
    const int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) long snd_pcm_writei(_snd_pcm* pcm, const void* buffer,
                                                                      unsigned long frames) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): as above
  const char* freeze = std::getenv("TVG_TEST_FREEZE_PID");
  if (freeze == nullptr) {
    mark_the_instant();
    for (;;) pause();
  }
  if (!met.exchange(true)) {
    kill(static_cast<pid_t>(std::strtol(freeze, nullptr, 10)), SIGSTOP);
    mark_the_instant();
  }
  static const auto real = reinterpret_cast<WriteI>(dlsym(RTLD_NEXT, "snd_pcm_writei"));
  return real(pcm, buffer, frames);
}
