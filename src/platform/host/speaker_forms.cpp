// One ioctl for the console, one write of an EV_SND record and its EV_SYN
// for the input device. Which descriptor and form to use is speaker_detect's
// finding; speaker_record serialises the tone thread with the handlers.
#include "platform/host/speaker_forms.hpp"

#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "tune/note_queue.hpp"
#include "tune/tick_time.hpp"

namespace tvg {

namespace {

bool off(std::uint16_t divisor) { return divisor == kSilentDivisor || divisor == 0; }

// The console's tone generator counts down from the divisor: 0 stops it.
bool console_tone(int fd, std::uint16_t divisor) noexcept {
  const unsigned long count = off(divisor) ? 0 : divisor;
  return ioctl(fd, KIOCSOUND, count) == 0;
}

bool input_device_tone(int fd, std::uint32_t hz) noexcept {
  // The kernel stamps the time itself; one write keeps the pair together.
  input_event records[2] = {};
  records[0].type = EV_SND;
  records[0].code = SND_TONE;
  records[0].value = static_cast<std::int32_t>(hz);
  records[1].type = EV_SYN;
  records[1].code = SYN_REPORT;
  return ::write(fd, records, sizeof records) == static_cast<ssize_t>(sizeof records);
}

}  // namespace

std::uint32_t speaker_hz(std::uint16_t divisor) noexcept {
  if (off(divisor)) return 0;
  return (kToneClockHz + divisor / 2U) / divisor;
}

bool sound_through(SpeakerForm form, int fd, std::uint16_t divisor) noexcept {
  const int saved_errno = errno;  // a handler must leave errno as it found it
  const bool done =
      form == SpeakerForm::console ? console_tone(fd, divisor) : input_device_tone(fd, speaker_hz(divisor));
  errno = saved_errno;
  return done;
}

}  // namespace tvg
