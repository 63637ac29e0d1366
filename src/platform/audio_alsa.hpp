// The ALSA tone output: the "default" PCM device playing the square wave,
// the tick engine running in sample time inside its thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>

#include "tune/note_queue.hpp"
#include "tune/square_wave.hpp"
#include "tune/tick_engine.hpp"
#include "tune/tone_output.hpp"

// NOLINTNEXTLINE(bugprone-reserved-identifier): ALSA's own tag of snd_pcm_t; its header stays out
struct _snd_pcm;

namespace tvg {

class AlsaToneOutput final : public ToneOutput {
 public:
  // Opens "default" for 16-bit mono with a buffer of at most 20 ms;
  // nullptr when that fails. The sound library's own diagnostics are
  // silenced for the rest of the run, so none reaches the terminal.
  static std::unique_ptr<AlsaToneOutput> open(NoteQueue& queue);
  ~AlsaToneOutput() override;
  AlsaToneOutput(const AlsaToneOutput&) = delete;
  AlsaToneOutput& operator=(const AlsaToneOutput&) = delete;

  std::string_view kind() const override { return "alsa"; }
  std::uint32_t rate() const { return rate_; }
  std::uint32_t period_frames() const { return period_; }
  std::uint32_t buffer_frames() const { return buffer_; }

 private:
  AlsaToneOutput(NoteQueue& queue, _snd_pcm* pcm, std::uint32_t rate, std::uint32_t period,
                 std::uint32_t buffer);
  void run();
  // False when the device is lost for good.
  bool write_block(const std::int16_t* samples, std::size_t count);
  void play_out();
  bool recover(long error);

  _snd_pcm* pcm_;
  std::uint32_t rate_;
  std::uint32_t period_;
  std::uint32_t buffer_;
  TickEngine engine_;
  SquareWaveRenderer renderer_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace tvg
