// One ALSA PCM handle, used only by the output's thread once open: it renders
// one period at a time with the square-wave renderer and writes it without
// blocking, waiting in snd_pcm_wait for room. The thread, its idle sleep and
// its stop requests are tone_thread's; the clock pacer takes over if the
// device is lost.
#include "platform/audio_alsa.hpp"

#include <alsa/asoundlib.h>

#include <algorithm>

namespace tvg {

namespace {
constexpr unsigned kPreferredRate = 48000;
constexpr unsigned kLongestBufferUs = 20000;
constexpr unsigned kPeriodUs = 5000;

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
    : pcm_(pcm), rate_(rate), period_(period), buffer_(buffer), renderer_(engine, rate), block_(period) {}

AlsaToneOutput::Pcm::~Pcm() { snd_pcm_close(pcm_); }

bool AlsaToneOutput::Pcm::recover(long error) {
  return snd_pcm_recover(pcm_, static_cast<int>(error), 1) >= 0;
}

bool AlsaToneOutput::Pcm::begin(DeviceWaits&) {
  renderer_.begin();
  return snd_pcm_prepare(pcm_) >= 0;
}

bool AlsaToneOutput::Pcm::play(DeviceWaits& waits) {
  renderer_.render(block_);
  return write_block(block_.data(), block_.size(), waits);
}

bool AlsaToneOutput::Pcm::write_block(const std::int16_t* samples, std::size_t count,
                                      const DeviceWaits& waits) {
  // The longest wait for room before a stop request is looked at again.
  const int wait_ms = static_cast<int>(std::max<std::uint64_t>(1, 2ULL * period_ * 1000U / rate_));
  while (count > 0) {
    if (waits.stop_asked()) return true;  // dropped by the loop
    const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, samples, static_cast<snd_pcm_uframes_t>(count));
    if (written == -EAGAIN) {
      const int ready = snd_pcm_wait(pcm_, wait_ms);
      if (ready < 0 && !recover(ready)) return false;
      continue;
    }
    if (written < 0) {
      if (!recover(written)) return false;
      continue;
    }
    samples += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

void AlsaToneOutput::Pcm::play_out(DeviceWaits& waits) {
  // Let what is buffered sound to its end, then stop the device: draining
  // without blocking, looking for stop requests once a period.
  if (snd_pcm_drain(pcm_) == -EAGAIN) {
    const std::uint64_t period_ns = std::uint64_t{period_} * 1'000'000'000U / rate_;
    while (snd_pcm_state(pcm_) == SND_PCM_STATE_DRAINING && !waits.stop_asked()) {
      waits.sleep_until(waits.now_ns() + period_ns);
    }
  }
  snd_pcm_drop(pcm_);
}

void AlsaToneOutput::Pcm::discard() { snd_pcm_drop(pcm_); }

}  // namespace tvg
