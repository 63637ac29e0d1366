// stop_music's handshake: the main flow numbers each request and waits for
// the audio side to acknowledge that number, having emptied the ring and
// cleared the status meanwhile.
#pragma once

#include <atomic>
#include <cstdint>

namespace tvg {

class StopHandshake {
 public:
  // Main flow: a new request, by its number.
  std::uint32_t request() { return requested_.fetch_add(1) + 1; }
  bool done(std::uint32_t request) const {
    return static_cast<std::int32_t>(acknowledged_.load() - request) >= 0;
  }

  // Audio side: the latest request, and the one carried out last.
  std::uint32_t latest() const { return requested_.load(); }
  std::uint32_t acknowledged() const { return acknowledged_.load(); }
  void acknowledge(std::uint32_t request) { acknowledged_.store(request); }

 private:
  std::atomic<std::uint32_t> requested_{0};
  std::atomic<std::uint32_t> acknowledged_{0};
};

}  // namespace tvg
