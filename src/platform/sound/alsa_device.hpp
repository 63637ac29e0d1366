// The ALSA tone device: a PCM device ("default" unless the user names one)
// playing the square wave, the tick engine running in sample time on the
// device's thread (device_thread), which makes every call on the handle.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tune/square_wave.hpp"
#include "tune/tick_engine.hpp"
#include "tune/tone_output.hpp"

// NOLINTNEXTLINE(bugprone-reserved-identifier): ALSA's own tag of snd_pcm_t; its header stays out
struct _snd_pcm;

namespace tvg {

namespace test {
struct AlsaDeviceProbe;
}

struct AlsaLibrary;

class AlsaDevice final : public ToneDevice {
 public:
  // Opens the PCM device (ALSA's name) for 16-bit mono with a buffer of at
  // most 150 ms, on the calling thread; nullptr when that fails or the sound
  // library does not load (alsa_library loads it here, the first time). The
  // open does not wait for a device held by another program; a sound server
  // that does not answer it is the caller's watch's. The sound library's own
  // diagnostics are silenced for the rest of the run, so none reaches the
  // terminal.
  static std::unique_ptr<AlsaDevice> open(TickEngine& engine, const std::string& name = "default");
  ~AlsaDevice() override;  // closes the handle
  AlsaDevice(const AlsaDevice&) = delete;
  AlsaDevice& operator=(const AlsaDevice&) = delete;

  // One period rendered at a time and written without blocking; every call
  // on the handle is watched, so that a sound server that stops answering,
  // even inside a write, costs the tune no more than the watch's limit.
  bool begin(DeviceWaits& waits) override;
  bool play(DeviceWaits& waits) override;
  void discard(DeviceWaits& waits) override;

 private:
  // The tests' look at what the device granted.
  friend struct test::AlsaDeviceProbe;

  AlsaDevice(const AlsaLibrary& alsa, _snd_pcm* pcm, TickEngine& engine, std::uint32_t rate,
             std::uint32_t period, std::uint32_t buffer);

  // One watched look at the device: its state, its delay once started, its
  // room; kept in the fields below.
  void look(DeviceWaits& waits);
  bool recover(DeviceWaits& waits, long error);
  // Frames written but not yet heard, by the last look; nullopt when the
  // device is lost.
  std::optional<std::uint64_t> frames_queued(DeviceWaits& waits);
  // Lets the engine hear up to where the device got, and reports it lost.
  bool lost(std::uint64_t now_ns, bool stalled);
  std::uint64_t frames_ns(std::uint64_t frames) const;

  const AlsaLibrary& alsa_;
  _snd_pcm* pcm_;
  TickEngine& engine_;
  std::uint32_t rate_;
  std::uint32_t period_;
  std::uint32_t buffer_;
  SquareWaveRenderer renderer_;
  std::vector<std::int16_t> block_;
  std::size_t pending_ = 0;  // samples at the end of block_ not yet written
  std::uint64_t written_ = 0;
  // What the last look found (snd_pcm_state_t, the delay and its error, the room).
  int state_ = 0;
  long delay_ = 0;
  int delay_error_ = 0;
  long room_ = 0;
  // The sample being heard and when it last moved; when the device last
  // showed progress: the heard sample moving, or room for more given back.
  std::uint64_t heard_sample_ = 0;
  std::uint64_t heard_moved_ns_ = 0;
  std::uint64_t progress_ns_ = 0;
  // The device has asked for more after its first buffer: it is playing.
  bool answered_ = false;
};

}  // namespace tvg
