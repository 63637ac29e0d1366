// The speaker device's parts in the order they end: the pacer, then the
// record is forgotten and the descriptor closed (the loop's end has
// silenced the speaker before). Finding the speaker is speaker_detect's.
#include "platform/sound/speaker_device.hpp"

#include <unistd.h>

#include "platform/host/speaker_record.hpp"

namespace tvg {

SpeakerDevice::Armed::Armed(int fd_in, SpeakerForm form) : fd(fd_in) { speaker_record::arm(fd, form); }

SpeakerDevice::Armed::~Armed() {
  speaker_record::disarm();
  close(fd);
}

void SpeakerDevice::RecordedLine::sound(std::uint16_t divisor) { speaker_record::sound(divisor); }

SpeakerDevice::SpeakerDevice(TickEngine& engine, int fd, SpeakerForm form)
    : armed_(fd, form), pacer_(engine, &line_) {}

}  // namespace tvg
