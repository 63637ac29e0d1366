// Who wakes whom during playback: the audio side wakes the main flow after
// each change a main-flow wait watches (room in the ring, the completion
// rule, the end, a stop done); the main flow wakes the consumer thread for a
// start or a stop. Each side holds only the other's Waker.
#pragma once

#include <atomic>

#include "tune/ports.hpp"

namespace tvg {

class PlaybackWakes {
 public:
  PlaybackWakes() = default;
  explicit PlaybackWakes(Waker& main_flow) : main_flow_(&main_flow) {}

  void wake_main() const {
    if (main_flow_ != nullptr) main_flow_->notify();
  }
  // False when no consumer is attached: nothing would answer.
  bool wake_consumer() const {
    Waker* const consumer = consumer_.load();
    if (consumer == nullptr) return false;
    consumer->notify();
    return true;
  }
  void attach_consumer(Waker& consumer) { consumer_.store(&consumer); }
  void detach_consumer() { consumer_.store(nullptr); }

 private:
  Waker* const main_flow_ = nullptr;
  std::atomic<Waker*> consumer_{nullptr};
};

}  // namespace tvg
