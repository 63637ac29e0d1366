// The device thread's body: the open, the loop over the device until the
// end or the device's loss, then the engine let go and the device closed.
// Its waits stamp every watched call in the shared record's call watch; a
// call that returns after its thread was given up closes the device and
// stays behind. The watch is kept by tone_thread.
#include "platform/sound/device_thread.hpp"

#include <atomic>

#include "platform/host/call_watch.hpp"
#include "platform/host/worker_thread.hpp"
#include "platform/sound/clock.hpp"
#include "tune/tone_loop.hpp"

namespace tvg {

namespace {
// The longest wait for a device's answer: to the open (a sound server's
// connection), and to any other call.
constexpr std::uint64_t kOpenLimitNs = 500'000'000;
constexpr std::uint64_t kCallLimitNs = 250'000'000;
// Once a stop or the end is asked, a call gets this long from its start:
// the end of the program does not wait for a server that stopped answering.
constexpr std::uint64_t kHurriedLimitNs = 50'000'000;
}  // namespace

struct DeviceThread::Shared {
  CallWatch watch;
  MonotonicClock clock;  // the thread's sleeps
  std::atomic<bool> quit{false};
  std::atomic<bool> opened{false};    // the open has returned
  std::atomic<bool> finished{false};  // the thread does nothing more but return
};

// The device's waits on this thread: its clock, its stop requests and the
// watch over its calls, until the engine is let go.
class DeviceThread::Waits final : public DeviceWaits {
 public:
  Waits(Shared& shared, TickEngine& engine, std::unique_ptr<ToneDevice>& device)
      : shared_(shared), engine_(engine), device_(device) {}

  std::uint64_t now_ns() override { return shared_.clock.now_ns(); }
  void sleep_until(std::uint64_t deadline_ns) override { shared_.clock.sleep_until(deadline_ns); }
  bool stop_asked() const override { return shared_.quit.load() || engine_.stop_pending(); }

  // The open, with the longer limit.
  void open(const DeviceOpener& opener) {
    limit_ns_ = kOpenLimitNs;
    watched([&] { device_ = opener(engine_); });
    limit_ns_ = kCallLimitNs;
  }
  // The engine is the output's thread's from here; calls are no longer watched.
  void let_go() {
    watching_ = false;
    shared_.watch.let_go();
  }

 private:
  void call_begins() override {
    if (watching_) shared_.watch.call_begins(limit_ns_);
  }
  void call_ended() override {
    if (!watching_ || shared_.watch.call_ended()) return;
    // Given up: the engine is another thread's, and nobody waits for this
    // one. A device that is still open is closed; what it held goes with it.
    device_.reset();
    stay_behind();
  }

  Shared& shared_;
  TickEngine& engine_;
  std::unique_ptr<ToneDevice>& device_;
  std::uint64_t limit_ns_ = kCallLimitNs;
  bool watching_ = true;
};

DeviceThread::DeviceThread(TickEngine& engine, const DeviceOpener& open)
    : engine_(engine), shared_(std::make_shared<Shared>()) {
  thread_ = start_worker_thread([shared = shared_, &engine, open] { run(*shared, engine, open); });
  Shared& shared = *shared_;
  (void)shared.watch.watch([&shared] { return shared.opened.load(); }, [] { return false; }, 0);
}

DeviceThread::~DeviceThread() {
  ask_end();
  watch();
  if (shared_->finished.load()) {
    thread_.join();
  } else {
    thread_.detach();  // it holds the shared record itself
  }
}

void DeviceThread::notify() noexcept {
  shared_->clock.wake();
  shared_->watch.wake_watcher();  // a stop hurries the watch
}

void DeviceThread::ask_end() noexcept {
  shared_->quit.store(true);
  notify();
}

void DeviceThread::watch() {
  Shared& shared = *shared_;
  const StopHandshake& stop = engine_.queue().stop;
  (void)shared.watch.watch([] { return false; },
                           [&] { return shared.quit.load() || stop.latest() != stop.acknowledged(); },
                           kHurriedLimitNs);
}

void DeviceThread::run(Shared& shared, TickEngine& engine, const DeviceOpener& open) {
  std::unique_ptr<ToneDevice> device;
  Waits waits(shared, engine, device);
  waits.open(open);
  shared.opened.store(true);
  shared.watch.wake_watcher();
  bool lost = device == nullptr;
  if (device) {
    ToneLoop loop(engine, *device);
    // Every sleep is followed by a pass that looks afresh, so a wake taken
    // by one sleep is never missed; one that comes after it cuts the next
    // short.
    while (!lost && !shared.quit.load()) {
      const ToneLoop::Pass pass = loop.pass(waits);
      lost = pass == ToneLoop::Pass::lost;
      if (pass == ToneLoop::Pass::idle) waits.sleep_until(DeviceWaits::kNoDeadline);
    }
    if (!lost) {
      loop.end(waits);
      waits.watched([&device] { device.reset(); });
    }
  }
  if (!device) {
    shared.finished.store(true);
    waits.let_go();
    return;
  }
  // Lost: the tune goes on at once on the output's thread. The device is
  // dropped and closed unwatched, for nobody waits for this thread now.
  waits.let_go();
  device->discard(waits);
  device.reset();
  shared.finished.store(true);
}

}  // namespace tvg
