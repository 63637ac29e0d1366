// One ALSA PCM handle, used only by the output's thread once open: it renders
// one period at a time with the square-wave renderer, writes it without
// blocking, and places the sample being heard from the device's delay. The
// thread, its sleeps and its stop requests are tone_thread's; the clock
// pacer takes over if the device is lost or stalls.
#include "platform/audio_alsa.hpp"

#include <alsa/asoundlib.h>

#include <algorithm>

#include "tune/tick_time.hpp"

namespace tvg {

namespace {
constexpr unsigned kPreferredRate = 48000;
// Four periods of 25 ms: few wake-ups, and the screen follows the sound by
// the delay the device reports, not by a small buffer. A stop drops the
// buffer at once.
constexpr unsigned kLongestBufferUs = 100000;
constexpr unsigned kPeriodUs = 25000;
// A device whose heard sample has not moved for this long is given up.
constexpr std::uint64_t kStallNs = 100'000'000;
constexpr std::uint64_t kNsPerSecond = 1'000'000'000;

// NOLINTNEXTLINE(cert-dcl50-cpp): the C variadic type of ALSA's error handler
void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

struct HwParams {
  snd_pcm_hw_params_t* params = nullptr;
  HwParams() { snd_pcm_hw_params_malloc(&params); }
  ~HwParams() { snd_pcm_hw_params_free(params); }
};

struct SwParams {
  snd_pcm_sw_params_t* params = nullptr;
  SwParams() { snd_pcm_sw_params_malloc(&params); }
  ~SwParams() { snd_pcm_sw_params_free(params); }
};

bool configure(snd_pcm_t* pcm, unsigned& rate, snd_pcm_uframes_t& period, snd_pcm_uframes_t& buffer) {
  HwParams hw;
  SwParams sw;
  if (hw.params == nullptr || sw.params == nullptr) return false;
  if (snd_pcm_hw_params_any(pcm, hw.params) < 0) return false;
  if (snd_pcm_hw_params_set_access(pcm, hw.params, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_set_format(pcm, hw.params, SND_PCM_FORMAT_S16) < 0 ||
      snd_pcm_hw_params_set_channels(pcm, hw.params, 1) < 0) {
    return false;
  }
  snd_pcm_hw_params_set_rate_resample(pcm, hw.params, 1);
  rate = kPreferredRate;
  if (snd_pcm_hw_params_set_rate(pcm, hw.params, rate, 0) < 0 &&
      snd_pcm_hw_params_set_rate_near(pcm, hw.params, &rate, nullptr) < 0) {
    return false;
  }
  unsigned longest = kLongestBufferUs;
  int dir = 0;
  if (snd_pcm_hw_params_set_buffer_time_max(pcm, hw.params, &longest, &dir) < 0) return false;
  unsigned period_us = kPeriodUs;
  dir = 0;
  snd_pcm_hw_params_set_period_time_near(pcm, hw.params, &period_us, &dir);
  unsigned buffer_us = kLongestBufferUs;
  dir = 0;
  snd_pcm_hw_params_set_buffer_time_near(pcm, hw.params, &buffer_us, &dir);
  if (snd_pcm_hw_params(pcm, hw.params) < 0) return false;

  unsigned granted_rate = 0;
  dir = 0;
  if (snd_pcm_hw_params_get_rate(hw.params, &granted_rate, &dir) < 0 || dir != 0) return false;
  rate = granted_rate;
  dir = 0;
  if (snd_pcm_hw_params_get_period_size(hw.params, &period, &dir) < 0 ||
      snd_pcm_hw_params_get_buffer_size(hw.params, &buffer) < 0 || period == 0) {
    return false;
  }
  if (buffer > static_cast<snd_pcm_uframes_t>(rate) * kLongestBufferUs / 1'000'000U) return false;

  if (snd_pcm_sw_params_current(pcm, sw.params) < 0 ||
      snd_pcm_sw_params_set_start_threshold(pcm, sw.params, period) < 0 ||
      snd_pcm_sw_params_set_avail_min(pcm, sw.params, period) < 0 || snd_pcm_sw_params(pcm, sw.params) < 0) {
    return false;
  }
  return true;
}
}  // namespace

std::unique_ptr<AlsaToneOutput> AlsaToneOutput::open(NoteQueue& queue, const std::string& device) {
  snd_lib_error_set_handler(&ignore_alsa_message);
  snd_pcm_t* pcm = nullptr;
  // Non-blocking, so that a device held by another program cannot hang the
  // start, and so that the thread never blocks longer than it chooses.
  if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    return nullptr;
  }
  unsigned rate = 0;
  snd_pcm_uframes_t period = 0;
  snd_pcm_uframes_t buffer = 0;
  if (!configure(pcm, rate, period, buffer)) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return std::unique_ptr<AlsaToneOutput>(new AlsaToneOutput(
      queue, pcm, rate, static_cast<std::uint32_t>(period), static_cast<std::uint32_t>(buffer)));
}

AlsaToneOutput::AlsaToneOutput(NoteQueue& queue, _snd_pcm* pcm, std::uint32_t rate, std::uint32_t period,
                               std::uint32_t buffer)
    : engine_(queue),
      pcm_(pcm, engine_, rate, period, buffer),
      takeover_(engine_),
      thread_(engine_, pcm_, takeover_) {}

AlsaToneOutput::Pcm::Pcm(_snd_pcm* pcm, TickEngine& engine, std::uint32_t rate, std::uint32_t period,
                         std::uint32_t buffer)
    : engine_(engine),
      pcm_(pcm),
      rate_(rate),
      period_(period),
      buffer_(buffer),
      renderer_(engine, rate),
      block_(period) {}

AlsaToneOutput::Pcm::~Pcm() {
  // A device given up may never answer again: closing it could wait forever.
  if (!abandoned_) snd_pcm_close(pcm_);
}

bool AlsaToneOutput::Pcm::recover(long error) {
  return snd_pcm_recover(pcm_, static_cast<int>(error), 1) >= 0;
}

bool AlsaToneOutput::Pcm::begin(DeviceWaits& waits) {
  renderer_.begin();
  written_ = 0;
  pending_ = 0;
  heard_sample_ = 0;
  progress_ns_ = waits.now_ns();
  return snd_pcm_prepare(pcm_) >= 0;
}

std::uint64_t AlsaToneOutput::Pcm::frames_ns(std::uint64_t frames) const {
  return frames * kNsPerSecond / rate_;
}

bool AlsaToneOutput::Pcm::lost(std::uint64_t now_ns, bool stalled) {
  // The takeover goes on from the sample heard last: the one the device
  // reported, advanced by the time since where it was still playing.
  std::uint64_t heard = heard_sample_;
  if (!stalled) heard = std::min(written_, heard + (now_ns - progress_ns_) * rate_ / kNsPerSecond);
  engine_.hear_to(tick_at_sample(heard, rate_));
  // Never touched again, not even to close it: a server that froze answers
  // neither a drop nor a close, and an error may be the first sign of it.
  abandoned_ = true;
  return false;
}

bool AlsaToneOutput::Pcm::play(DeviceWaits& waits) {
  std::uint64_t now = waits.now_ns();
  snd_pcm_sframes_t delay = 0;
  if (const int error = snd_pcm_delay(pcm_, &delay); error < 0) {
    if (!recover(error)) return lost(now, false);
    delay = 0;
  }
  const std::uint64_t queued =
      std::min<std::uint64_t>(written_, static_cast<std::uint64_t>(std::max<snd_pcm_sframes_t>(delay, 0)));
  const std::uint64_t heard = written_ - queued;
  if (heard != heard_sample_ || queued == 0) {
    heard_sample_ = heard;
    progress_ns_ = now;
  } else if (now - progress_ns_ >= kStallNs) {
    return lost(now, true);
  }
  engine_.hear_to(tick_at_sample(heard_sample_, rate_));
  if (!engine_.playing()) return true;

  // Fill what room there is, one period at a time.
  std::uint64_t in_device = queued;
  while (in_device + period_ <= buffer_ && !waits.stop_asked()) {
    if (pending_ == 0) {
      renderer_.render(block_);
      pending_ = block_.size();
    }
    const std::int16_t* from = block_.data() + (block_.size() - pending_);
    const snd_pcm_sframes_t done = snd_pcm_writei(pcm_, from, pending_);
    if (done == -EAGAIN) break;
    if (done < 0) {
      if (!recover(done)) return lost(now, false);
      continue;
    }
    pending_ -= static_cast<std::size_t>(done);
    written_ += static_cast<std::uint64_t>(done);
    in_device += static_cast<std::uint64_t>(done);
  }

  // Sleep until there is room for a period again or the next change the
  // main flow sees is heard, whichever comes first.
  const std::uint64_t room_in = in_device + period_ > buffer_ ? in_device + period_ - buffer_ : period_ / 4;
  std::uint64_t wake = now + frames_ns(room_in);
  const std::uint64_t change_sample = first_sample_of_tick(engine_.next_heard_change_tick(), rate_);
  if (change_sample > heard_sample_) wake = std::min(wake, now + frames_ns(change_sample - heard_sample_));
  now = waits.now_ns();
  waits.sleep_until(std::max(wake, now + 200'000));
  return true;
}

void AlsaToneOutput::Pcm::play_out(DeviceWaits&) {
  // The end of the playback has been heard: what is left is silence.
  snd_pcm_drop(pcm_);
}

void AlsaToneOutput::Pcm::discard() {
  if (!abandoned_) snd_pcm_drop(pcm_);
}

}  // namespace tvg
