// The output's four parts built in their order; the device opens on its own
// thread before the output's thread starts.
#include "platform/sound/threaded_tone_output.hpp"

#include <utility>

namespace tvg {

ThreadedToneOutput::ThreadedToneOutput(NoteQueue& queue, const DeviceOpener& open,
                                       std::unique_ptr<ThreadClock> clock)
    : engine_(queue),
      device_(open ? std::make_unique<DeviceThread>(engine_, open) : nullptr),
      pacer_(engine_),
      thread_(engine_, pacer_, device_.get(), std::move(clock)) {}

}  // namespace tvg
