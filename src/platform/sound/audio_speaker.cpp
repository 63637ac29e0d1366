// The speaker output's parts in the order they must end: the thread first
// (its loop's end silences), then the record is forgotten and the
// descriptor closed. Finding the speaker is speaker_detect's.
#include "platform/sound/audio_speaker.hpp"

#include <unistd.h>

#include "platform/host/speaker_record.hpp"

namespace tvg {

SpeakerToneOutput::Armed::Armed(int fd_in, SpeakerForm form) : fd(fd_in) { speaker_record::arm(fd, form); }

SpeakerToneOutput::Armed::~Armed() {
  speaker_record::disarm();
  close(fd);
}

void SpeakerToneOutput::RecordedLine::sound(std::uint16_t divisor) { speaker_record::sound(divisor); }

SpeakerToneOutput::SpeakerToneOutput(NoteQueue& queue, int fd, SpeakerForm form)
    : armed_(fd, form), engine_(queue), line_(), pacer_(engine_, &line_), thread_(engine_, pacer_, pacer_) {}

}  // namespace tvg
