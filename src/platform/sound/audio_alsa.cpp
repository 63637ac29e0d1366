// One ALSA PCM handle, driven by the output's thread once open: it renders
// one period at a time with the square-wave renderer, writes it without
// blocking, and places the sample being heard from the device's delay. Each
// call on the handle is made on the deadline thread (deadline_thread) and
// waited for a bounded time. The thread, its sleeps and its stop requests
// are tone_thread's; the clock pacer takes over if the device is lost or
// stalls.
#include "platform/sound/audio_alsa.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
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
// The longest wait for a sound server's answer: to an open, and to the
// calls between and after playbacks (prepare, drop, close, recovery).
constexpr std::chrono::milliseconds kOpenTimeout{500};
constexpr std::chrono::milliseconds kAnswerTimeout{250};
// Once a stop or the end is asked, a call gets this long from its start:
// the end of the program does not wait for a server that stopped answering.
constexpr std::chrono::milliseconds kStoppingTimeout{50};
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

// Devices given up, never closed; a run gives up at most one or two.
std::array<std::atomic<snd_pcm_t*>, 8> abandoned_devices{};

void keep_abandoned(snd_pcm_t* pcm) {
  for (auto& slot : abandoned_devices) {
    snd_pcm_t* empty = nullptr;
    if (slot.compare_exchange_strong(empty, pcm)) return;
  }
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

std::unique_ptr<AlsaToneOutput> AlsaToneOutput::open(NoteQueue& queue, const std::string& device) {
  const AlsaLibrary* const alsa = alsa_library();
  if (alsa == nullptr) return nullptr;
  alsa->lib_error_set_handler(&ignore_alsa_message);
  // What the open finds, kept alive by the call itself if it overruns.
  struct Opened {
    snd_pcm_t* pcm = nullptr;
    unsigned rate = 0;
    snd_pcm_uframes_t period = 0;
    snd_pcm_uframes_t buffer = 0;
  };
  auto opened = std::make_shared<Opened>();
  auto calls = std::make_unique<DeadlineThread>();
  const std::optional<int> status = calls->run(
      [alsa, opened, device] {
        // Non-blocking, so that a device held by another program cannot
        // hang the start, and so that the thread never blocks longer than
        // it chooses.
        snd_pcm_t* pcm = nullptr;
        if (alsa->pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return -1;
        if (!configure(*alsa, pcm, opened->rate, opened->period, opened->buffer)) {
          alsa->pcm_close(pcm);
          return -1;
        }
        opened->pcm = pcm;
        return 0;
      },
      kOpenTimeout);
  if (!status) {
    // An open that completes after all is closed where it was made, and
    // its server connection with it.
    calls->leave_with([alsa, opened] {
      if (opened->pcm != nullptr) alsa->pcm_close(opened->pcm);
      opened->pcm = nullptr;
      return 0;
    });
    return nullptr;
  }
  if (*status != 0) return nullptr;
  return std::unique_ptr<AlsaToneOutput>(new AlsaToneOutput(
      queue, *alsa, std::move(calls), opened->pcm, opened->rate, static_cast<std::uint32_t>(opened->period),
      static_cast<std::uint32_t>(opened->buffer)));
}

AlsaToneOutput::AlsaToneOutput(NoteQueue& queue, const AlsaLibrary& alsa,
                               std::unique_ptr<DeadlineThread> calls, _snd_pcm* pcm, std::uint32_t rate,
                               std::uint32_t period, std::uint32_t buffer)
    : calls_(std::move(calls)),
      engine_(queue),
      pcm_(alsa, pcm, *calls_, engine_, rate, period, buffer),
      takeover_(engine_),
      thread_(engine_, pcm_, takeover_) {}

// What the calls of a playback hand the deadline thread and get back, owned
// by a call as much as by the device: one that returns late writes here.
struct AlsaToneOutput::Pcm::Transfer {
  std::vector<std::int16_t> samples;
  snd_pcm_sframes_t room = 0;
  snd_pcm_sframes_t written = 0;
  snd_pcm_state_t state = SND_PCM_STATE_OPEN;
  snd_pcm_sframes_t delay = 0;
  int delay_error = 0;
};

AlsaToneOutput::Pcm::Pcm(const AlsaLibrary& alsa, _snd_pcm* pcm, DeadlineThread& calls, TickEngine& engine,
                         std::uint32_t rate, std::uint32_t period, std::uint32_t buffer)
    : alsa_(alsa),
      engine_(engine),
      calls_(calls),
      pcm_(pcm),
      rate_(rate),
      period_(period),
      buffer_(buffer),
      transfer_(std::make_shared<Transfer>()),
      renderer_(engine, rate),
      block_(period) {
  transfer_->samples.reserve(period);
}

AlsaToneOutput::Pcm::~Pcm() {
  // A device given up may never answer again: closing it could wait forever.
  // It is kept where the process can still reach it (a leak checker would
  // otherwise report what the sound library holds for it).
  if (abandoned_) {
    keep_abandoned(pcm_);
    return;
  }
  // The thread that drove the device has ended, and so has the program's
  // use of it: the close is waited for briefly, and one that overruns ends
  // on the deadline thread, which nothing else touches the handle from.
  _snd_pcm* const pcm = pcm_;
  const AlsaLibrary* const alsa = &alsa_;
  (void)calls_.run([alsa, pcm] { return alsa->pcm_close(pcm); }, kStoppingTimeout);
}

bool AlsaToneOutput::Pcm::waited_call(const std::function<int(_snd_pcm*)>& call) {
  if (abandoned_) return false;
  _snd_pcm* const pcm = pcm_;
  DeviceWaits* const waits = waits_;
  const std::optional<int> status =
      calls_.run([pcm, call] { return call(pcm); }, kAnswerTimeout,
                 [waits] { return waits != nullptr && waits->stop_asked(); }, kStoppingTimeout);
  if (!status) give_up();
  return status.value_or(-1) >= 0;
}

void AlsaToneOutput::Pcm::give_up() {
  if (abandoned_) return;
  abandoned_ = true;
  _snd_pcm* const pcm = pcm_;
  const AlsaLibrary* const alsa = &alsa_;
  calls_.leave_with([alsa, pcm] { return alsa->pcm_drop(pcm); });
}

bool AlsaToneOutput::Pcm::recover(long error) {
  const AlsaLibrary* const alsa = &alsa_;
  return waited_call(
      [alsa, error](_snd_pcm* pcm) { return alsa->pcm_recover(pcm, static_cast<int>(error), 1); });
}

bool AlsaToneOutput::Pcm::begin(DeviceWaits& waits) {
  waits_ = &waits;
  renderer_.begin();
  written_ = 0;
  pending_ = 0;
  heard_sample_ = 0;
  answered_ = false;
  const bool prepared = waited_call(alsa_.pcm_prepare);
  progress_ns_ = waits.now_ns();
  heard_moved_ns_ = progress_ns_;
  return prepared;
}

std::uint64_t AlsaToneOutput::Pcm::frames_ns(std::uint64_t frames) const {
  return frames * kNsPerSecond / rate_;
}

bool AlsaToneOutput::Pcm::lost(std::uint64_t now_ns, bool stalled) {
  // The takeover goes on from the sample heard last: the one the device
  // reported, advanced by the time since where it was still playing.
  std::uint64_t heard = heard_sample_;
  if (!stalled) heard = std::min(written_, heard + (now_ns - heard_moved_ns_) * rate_ / kNsPerSecond);
  (void)engine_.heard(tick_at_sample(heard, rate_));
  // Never waited for again, not even to close it: a server that froze
  // answers neither a drop nor a close, and an error may be the first sign
  // of it. The drop is left to the deadline thread.
  give_up();
  return false;
}

bool AlsaToneOutput::Pcm::step(bool write) {
  const std::shared_ptr<Transfer> transfer = transfer_;
  transfer->written = -EAGAIN;
  if (write) {
    const std::int16_t* from = block_.data() + (block_.size() - pending_);
    transfer->samples.assign(from, from + pending_);
  }
  const AlsaLibrary* const alsa = &alsa_;
  waited_call([alsa, transfer, write](_snd_pcm* pcm) {
    // The room alone says what may be written: a write never waits for it.
    if (write) {
      const snd_pcm_sframes_t room = alsa->pcm_avail_update(pcm);
      if (room >= 0 && static_cast<std::size_t>(room) >= transfer->samples.size())
        transfer->written = alsa->pcm_writei(pcm, transfer->samples.data(), transfer->samples.size());
    }
    transfer->state = alsa->pcm_state(pcm);
    transfer->delay = 0;
    transfer->delay_error = 0;
    if (transfer->state != SND_PCM_STATE_PREPARED)
      transfer->delay_error = alsa->pcm_delay(pcm, &transfer->delay);
    transfer->room = alsa->pcm_avail_update(pcm);
    return 0;
  });
  return !abandoned_;
}

std::optional<std::uint64_t> AlsaToneOutput::Pcm::frames_queued() {
  const Transfer& look = *transfer_;
  // Until the device starts nothing is heard, and a sound server's plugin
  // may not know its delay yet.
  if (look.state == SND_PCM_STATE_PREPARED) return written_;
  snd_pcm_sframes_t delay = look.delay;
  if (look.delay_error < 0) {
    if (!recover(look.delay_error)) return std::nullopt;
    delay = 0;
  }
  return std::min<std::uint64_t>(written_, static_cast<std::uint64_t>(std::max<snd_pcm_sframes_t>(delay, 0)));
}

bool AlsaToneOutput::Pcm::play(DeviceWaits& waits) {
  std::uint64_t now = waits.now_ns();
  // Frames wanted before the next write, and the room there was for them.
  std::uint64_t wanted = 0;
  std::uint64_t room = 0;
  // Hear up to where the device got, then fill what room the device
  // reports, a period at a time. The delay (which a sound server makes
  // longer than the buffer) places the heard sample; the room alone says
  // what may be written. A device that plays as fast as it is fed (ALSA's
  // null device) is fed at once, to the end of the tune. Each step on the
  // deadline thread writes, if asked, and then looks at the device, so a
  // write and the look after it cost one call.
  bool looked = false;
  for (;;) {
    if (!looked && !step(false)) return lost(now, false);
    looked = false;
    const std::optional<std::uint64_t> queued = frames_queued();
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

    if (pending_ == 0) {
      renderer_.render(block_);
      pending_ = block_.size();
    }
    const snd_pcm_sframes_t avail = transfer_->room;
    if (avail < 0) {
      if (!recover(avail)) return lost(now, false);
      continue;
    }
    wanted = pending_;
    room = static_cast<std::uint64_t>(avail);
    if (room < wanted) break;
    if (!step(true)) return lost(now, false);
    const snd_pcm_sframes_t done = transfer_->written;
    if (done == -EAGAIN) break;
    if (done < 0) {
      if (!recover(done)) return lost(now, false);
      continue;
    }
    if (written_ >= buffer_) answered_ = true;
    pending_ -= static_cast<std::size_t>(done);
    written_ += static_cast<std::uint64_t>(done);
    progress_ns_ = now;
    looked = true;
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

void AlsaToneOutput::Pcm::discard() { waited_call(alsa_.pcm_drop); }

}  // namespace tvg
