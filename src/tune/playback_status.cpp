// The end of a playback as the audio side hears it, racing the main flow's
// next append: the one step of the status that looks at the ring.
#include "tune/playback_status.hpp"

namespace tvg {

bool PlaybackStatus::try_finish() {
  remaining_.store(0);
  busy_.store(false);
  if (notes_.size() == 0) return true;
  // An entry came in while we looked: playback goes on. If the main flow has
  // restarted it meanwhile, the busy state is already set again.
  bool idle = false;
  busy_.compare_exchange_strong(idle, true);
  return false;
}

}  // namespace tvg
