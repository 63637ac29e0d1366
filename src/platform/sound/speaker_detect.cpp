// Two ioctls on a terminal, one on each event device; nothing here sounds.
// audio_output decides from these which speaker form a choice takes.
#include "platform/sound/speaker_detect.hpp"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/host/std_streams.hpp"

namespace tvg {

namespace {

// The number of an "eventN" name, or -1.
int event_number(std::string_view name) {
  constexpr std::string_view kPrefix = "event";
  if (!name.starts_with(kPrefix) || name.size() == kPrefix.size()) return -1;
  int number = -1;
  const auto digits = name.substr(kPrefix.size());
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return error == std::errc() && end == digits.data() + digits.size() ? number : -1;
}

}  // namespace

bool is_virtual_console(int fd) noexcept {
  int mode = 0;
  char keyboard = 0;
  return ioctl(fd, KDGETMODE, &mode) == 0 || ioctl(fd, KDGKBTYPE, &keyboard) == 0;
}

bool takes_tones(int fd) noexcept {
  unsigned char sounds[(SND_MAX + CHAR_BIT) / CHAR_BIT] = {};
  if (ioctl(fd, EVIOCGBIT(EV_SND, sizeof sounds), sounds) < 0) return false;
  return (sounds[SND_TONE / CHAR_BIT] & (1U << (SND_TONE % CHAR_BIT))) != 0;
}

int open_virtual_console() {
  const int terminal = open_controlling_terminal();
  if (terminal >= 0) {
    if (is_virtual_console(terminal)) return terminal;
    close(terminal);
  }
  if (is_virtual_console(STDOUT_FILENO)) return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  return -1;
}

int open_pc_speaker(const std::filesystem::path& folder) {
  std::vector<std::pair<int, std::filesystem::path>> devices;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const int number = event_number(entry.path().filename().string());
    if (number >= 0) devices.emplace_back(number, entry.path());
  }
  std::sort(devices.begin(), devices.end());
  for (const auto& [number, path] : devices) {
    // Non-blocking: a FIFO or a stale node must not hang the start.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    if (takes_tones(fd)) return fd;
    close(fd);
  }
  return -1;
}

}  // namespace tvg
