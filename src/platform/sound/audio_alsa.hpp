// The ALSA tone output: a PCM device ("default" unless the user names one)
// playing the square wave, the tick engine running in sample time inside its thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/deadline_thread.hpp"
#include "platform/sound/tone_thread.hpp"
#include "tune/clock_pacer.hpp"
#include "tune/note_queue.hpp"
#include "tune/square_wave.hpp"
#include "tune/tick_engine.hpp"
#include "tune/tone_output.hpp"

// NOLINTNEXTLINE(bugprone-reserved-identifier): ALSA's own tag of snd_pcm_t; its header stays out
struct _snd_pcm;

namespace tvg {

namespace test {
struct AlsaToneOutputProbe;
}

struct AlsaLibrary;

class AlsaToneOutput final : public ToneOutput {
 public:
  // Opens the PCM device (ALSA's name, "default" unless the user chose
  // another) for 16-bit mono with a buffer of at most 150 ms; nullptr when
  // that fails or does not finish within half a second (a sound server that
  // does not answer: an open that completes later is closed by the thread
  // that made it), or when the sound library does not load (alsa_library
  // loads it here, the first time). The sound library's own diagnostics
  // are silenced for the rest of the run, so none reaches the terminal.
  static std::unique_ptr<AlsaToneOutput> open(NoteQueue& queue, const std::string& device = "default");

 private:
  // The tests' look at what the device granted.
  friend struct test::AlsaToneOutputProbe;

  // The open PCM handle as the output's device, driven by its thread: one
  // period rendered at a time and written without blocking. Every call on
  // the handle is made on the deadline thread, so that a sound server that
  // stops answering, even inside a write, never holds up the tone thread,
  // and so the end, for longer than a deadline.
  class Pcm final : public ToneDevice {
   public:
    Pcm(const AlsaLibrary& alsa, _snd_pcm* pcm, DeadlineThread& calls, TickEngine& engine, std::uint32_t rate,
        std::uint32_t period, std::uint32_t buffer);
    ~Pcm() override;  // closes the handle, unless the device was given up
    Pcm(const Pcm&) = delete;
    Pcm& operator=(const Pcm&) = delete;

    bool begin(DeviceWaits& waits) override;
    bool play(DeviceWaits& waits) override;
    void discard() override;

   private:
    friend struct test::AlsaToneOutputProbe;

    struct Transfer;

    // A call on the handle, through the deadline thread; one that overruns
    // gives the device up. Once a stop is asked it is given less time.
    bool waited_call(const std::function<int(_snd_pcm*)>& call);
    bool recover(long error);
    // One call on the deadline thread: with `write`, the period's samples
    // not yet written go to the device if it has room for them all; then
    // the device's state, delay and room are looked at. The outcome is in
    // transfer_; false when the device is given up.
    bool step(bool write);
    // The device is not touched again from here but to be asked, once, on
    // the deadline thread, to drop what it holds: a server that answers
    // again then plays none of it.
    void give_up();
    // Frames written but not yet heard, by the last step's look; nullopt
    // when the device is lost.
    std::optional<std::uint64_t> frames_queued();
    // Lets the engine hear up to where the device got, and reports it lost;
    // it is never touched again.
    bool lost(std::uint64_t now_ns, bool stalled);
    std::uint64_t frames_ns(std::uint64_t frames) const;

    const AlsaLibrary& alsa_;
    TickEngine& engine_;
    DeadlineThread& calls_;
    // The waits of the thread that drives the device, from its first begin.
    DeviceWaits* waits_ = nullptr;
    _snd_pcm* pcm_;
    std::uint32_t rate_;
    std::uint32_t period_;
    std::uint32_t buffer_;
    std::shared_ptr<Transfer> transfer_;  // shared with a call that may return late
    SquareWaveRenderer renderer_;
    std::vector<std::int16_t> block_;
    std::size_t pending_ = 0;  // samples at the end of block_ not yet written
    std::uint64_t written_ = 0;
    // The sample being heard and when it last moved; when the device last
    // showed progress: the heard sample moving, or room for more given back.
    std::uint64_t heard_sample_ = 0;
    std::uint64_t heard_moved_ns_ = 0;
    std::uint64_t progress_ns_ = 0;
    // The device has asked for more after its first buffer: it is playing.
    bool answered_ = false;
    bool abandoned_ = false;
  };

  AlsaToneOutput(NoteQueue& queue, const AlsaLibrary& alsa, std::unique_ptr<DeadlineThread> calls,
                 _snd_pcm* pcm, std::uint32_t rate, std::uint32_t period, std::uint32_t buffer);

  std::unique_ptr<DeadlineThread> calls_;  // first: the handle's close goes through it
  TickEngine engine_;
  Pcm pcm_;
  ClockPacer takeover_;  // keeps the tune's time when the device is lost
  ToneThread thread_;    // last: its thread ends before the devices go
};

}  // namespace tvg
