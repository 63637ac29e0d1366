// One ALSA PCM handle, opened and driven by the device's thread: it renders
// one period at a time with the square-wave renderer, writes it without
// blocking, and places the sample being heard from the device's delay. Each
// call on the handle is the thread's to watch (device_thread); the clock
// pacer takes over if the device is lost or stalls.
#include "platform/sound/alsa_device.hpp"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "platform/sound/alsa_library.hpp"
#include "tune/tick_time.hpp"

namespace tvg {

namespace {
constexpr unsigned kPreferredRate = 48000;
// Three periods of 50 ms: few wake-ups, and the screen follows the sound
// by the delay the device reports, not by a small buffer. A stop drops the
// buffer at once.
constexpr unsigned kLongestBufferUs = 150000;
constexpr unsigned kPeriodUs = 50000;
// A device that shows no progress for this long is given up. Before it has
// asked for more than its first buffer, it is given longer: a sound server
// may take a moment to start a stream (waking a sink that was suspended).
constexpr std::uint64_t kStallNs = 100'000'000;
constexpr std::uint64_t kStartStallNs = 2'000'000'000;
constexpr std::uint64_t kNsPerSecond = 1'000'000'000;

// NOLINTNEXTLINE(cert-dcl50-cpp): the C variadic type of ALSA's error handler
void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

// A parameter block of the library's, freed by the library's own call.
template <typename Params>
using ParamsBlock = std::unique_ptr<Params, void (*)(Params*)>;

template <typename Params>
ParamsBlock<Params> allocate(int (*allocate_block)(Params**), void (*free_block)(Params*)) {
  Params* params = nullptr;
  (void)allocate_block(&params);  // left null when out of memory
  return {params, free_block};
}

bool configure(const AlsaLibrary& alsa, snd_pcm_t* pcm, unsigned& rate, snd_pcm_uframes_t& period,
               snd_pcm_uframes_t& buffer) {
  const auto hw = allocate(alsa.hw_params_malloc, alsa.hw_params_free);
  const auto sw = allocate(alsa.sw_params_malloc, alsa.sw_params_free);
  if (!hw || !sw) return false;
  if (alsa.hw_params_any(pcm, hw.get()) < 0) return false;
  if (alsa.hw_params_set_access(pcm, hw.get(), SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      alsa.hw_params_set_format(pcm, hw.get(), SND_PCM_FORMAT_S16) < 0 ||
      alsa.hw_params_set_channels(pcm, hw.get(), 1) < 0) {
    return false;
  }
  alsa.hw_params_set_rate_resample(pcm, hw.get(), 1);
  rate = kPreferredRate;
  if (alsa.hw_params_set_rate(pcm, hw.get(), rate, 0) < 0 &&
      alsa.hw_params_set_rate_near(pcm, hw.get(), &rate, nullptr) < 0) {
    return false;
  }
  unsigned longest = kLongestBufferUs;
  int dir = 0;
  if (alsa.hw_params_set_buffer_time_max(pcm, hw.get(), &longest, &dir) < 0) return false;
  unsigned period_us = kPeriodUs;
  dir = 0;
  alsa.hw_params_set_period_time_near(pcm, hw.get(), &period_us, &dir);
  unsigned buffer_us = kLongestBufferUs;
  dir = 0;
  alsa.hw_params_set_buffer_time_near(pcm, hw.get(), &buffer_us, &dir);
  if (alsa.hw_params(pcm, hw.get()) < 0) return false;

  unsigned granted_rate = 0;
  dir = 0;
  if (alsa.hw_params_get_rate(hw.get(), &granted_rate, &dir) < 0 || dir != 0) return false;
  rate = granted_rate;
  dir = 0;
  if (alsa.hw_params_get_period_size(hw.get(), &period, &dir) < 0 ||
      alsa.hw_params_get_buffer_size(hw.get(), &buffer) < 0 || period == 0) {
    return false;
  }
  if (buffer > static_cast<snd_pcm_uframes_t>(rate) * kLongestBufferUs / 1'000'000U) return false;

  if (alsa.sw_params_current(pcm, sw.get()) < 0 ||
      alsa.sw_params_set_start_threshold(pcm, sw.get(), period) < 0 ||
      alsa.sw_params_set_avail_min(pcm, sw.get(), period) < 0 || alsa.sw_params(pcm, sw.get()) < 0) {
    return false;
  }
  return true;
}
}  // namespace

std::unique_ptr<AlsaDevice> AlsaDevice::open(TickEngine& engine, const std::string& name) {
  const AlsaLibrary* const alsa = alsa_library();
  if (alsa == nullptr) return nullptr;
  alsa->lib_error_set_handler(&ignore_alsa_message);
  // Non-blocking, so that a device held by another program cannot hang the
  // start, and so that a write never waits for room.
  snd_pcm_t* pcm = nullptr;
  if (alsa->pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
  unsigned rate = 0;
  snd_pcm_uframes_t period = 0;
  snd_pcm_uframes_t buffer = 0;
  if (!configure(*alsa, pcm, rate, period, buffer)) {
    alsa->pcm_close(pcm);
    return nullptr;
  }
  return std::unique_ptr<AlsaDevice>(new AlsaDevice(
      *alsa, pcm, engine, rate, static_cast<std::uint32_t>(period), static_cast<std::uint32_t>(buffer)));
}

AlsaDevice::AlsaDevice(const AlsaLibrary& alsa, _snd_pcm* pcm, TickEngine& engine, std::uint32_t rate,
                       std::uint32_t period, std::uint32_t buffer)
    : alsa_(alsa),
      pcm_(pcm),
      engine_(engine),
      rate_(rate),
      period_(period),
      buffer_(buffer),
      renderer_(engine, rate),
      block_(period) {}

AlsaDevice::~AlsaDevice() { alsa_.pcm_close(pcm_); }

void AlsaDevice::look(DeviceWaits& waits) {
  waits.watched([this] {
    state_ = alsa_.pcm_state(pcm_);
    delay_ = 0;
    delay_error_ = 0;
    snd_pcm_sframes_t delay = 0;
    if (state_ != SND_PCM_STATE_PREPARED) delay_error_ = alsa_.pcm_delay(pcm_, &delay);
    delay_ = delay;
    room_ = alsa_.pcm_avail_update(pcm_);
  });
}

bool AlsaDevice::recover(DeviceWaits& waits, long error) {
  return waits.watched([this, error] { return alsa_.pcm_recover(pcm_, static_cast<int>(error), 1); }) >= 0;
}

bool AlsaDevice::begin(DeviceWaits& waits) {
  renderer_.begin();
  written_ = 0;
  pending_ = 0;
  heard_sample_ = 0;
  answered_ = false;
  const bool prepared = waits.watched([this] { return alsa_.pcm_prepare(pcm_); }) >= 0;
  progress_ns_ = waits.now_ns();
  heard_moved_ns_ = progress_ns_;
  return prepared;
}

std::uint64_t AlsaDevice::frames_ns(std::uint64_t frames) const { return frames * kNsPerSecond / rate_; }

bool AlsaDevice::lost(std::uint64_t now_ns, bool stalled) {
  // The takeover goes on from the sample heard last: the one the device
  // reported, advanced by the time since where it was still playing.
  std::uint64_t heard = heard_sample_;
  if (!stalled) heard = std::min(written_, heard + (now_ns - heard_moved_ns_) * rate_ / kNsPerSecond);
  (void)engine_.heard(tick_at_sample(heard, rate_));
  return false;
}

std::optional<std::uint64_t> AlsaDevice::frames_queued(DeviceWaits& waits) {
  // Until the device starts nothing is heard, and a sound server's plugin
  // may not know its delay yet.
  if (state_ == SND_PCM_STATE_PREPARED) return written_;
  long delay = delay_;
  if (delay_error_ < 0) {
    if (!recover(waits, delay_error_)) return std::nullopt;
    delay = 0;
  }
  return std::min<std::uint64_t>(written_, static_cast<std::uint64_t>(std::max<long>(delay, 0)));
}

bool AlsaDevice::play(DeviceWaits& waits) {
  std::uint64_t now = waits.now_ns();
  // Frames wanted before the next write, and the room there was for them.
  std::uint64_t wanted = 0;
  std::uint64_t room = 0;
  // Hear up to where the device got, then fill what room the device
  // reports, a period at a time. The delay (which a sound server makes
  // longer than the buffer) places the heard sample; the room alone says
  // what may be written. A device that plays as fast as it is fed (ALSA's
  // null device) is fed at once, to the end of the tune.
  for (;;) {
    look(waits);
    const std::optional<std::uint64_t> queued = frames_queued(waits);
    if (!queued) return lost(now, false);
    const std::uint64_t heard = written_ - *queued;
    if (heard != heard_sample_) {
      heard_sample_ = heard;
      heard_moved_ns_ = now;
      progress_ns_ = now;
    } else if (now - progress_ns_ >= (answered_ ? kStallNs : kStartStallNs)) {
      return lost(now, true);
    }
    if (!engine_.heard(tick_at_sample(heard_sample_, rate_)) || waits.stop_asked()) return true;

    if (room_ < 0) {
      if (!recover(waits, room_)) return lost(now, false);
      continue;
    }
    if (pending_ == 0) {
      renderer_.render(block_);
      pending_ = block_.size();
    }
    wanted = pending_;
    room = static_cast<std::uint64_t>(room_);
    if (room < wanted) break;
    const std::int16_t* from = block_.data() + (block_.size() - pending_);
    const snd_pcm_sframes_t done = waits.watched([&] { return alsa_.pcm_writei(pcm_, from, pending_); });
    if (done == -EAGAIN) break;
    if (done < 0) {
      if (!recover(waits, done)) return lost(now, false);
      continue;
    }
    if (written_ >= buffer_) answered_ = true;
    pending_ -= static_cast<std::size_t>(done);
    written_ += static_cast<std::uint64_t>(done);
    progress_ns_ = now;
  }

  // Sleep until there is room for what is wanted or the next change the
  // main flow sees is heard, whichever comes first. The heard sample is
  // reported again for that change: what was rendered since may move it.
  std::uint64_t wake = now + frames_ns(room < wanted ? wanted - room : period_ / 4);
  if (const auto change = engine_.heard(tick_at_sample(heard_sample_, rate_))) {
    const std::uint64_t change_sample = first_sample_of_tick(*change, rate_);
    if (change_sample > heard_sample_) wake = std::min(wake, now + frames_ns(change_sample - heard_sample_));
  }
  now = waits.now_ns();
  waits.sleep_until(std::max(wake, now + 200'000));
  return true;
}

void AlsaDevice::discard(DeviceWaits& waits) {
  waits.watched([this] { alsa_.pcm_drop(pcm_); });
}

}  // namespace tvg
