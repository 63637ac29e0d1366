// The music-string interpreter: runs the commands of a music string and
// appends their timed entries to the note queue. It sounds nothing; the
// playback and the waits of a call are tune_player's.
#pragma once

#include <cstdint>

#include "tune/music_reader.hpp"
#include "tune/note_ring.hpp"

namespace tvg {

enum class Articulation : std::uint8_t { normal, legato, staccato };
enum class PlaybackMode : std::uint8_t { foreground, background };

// Kept from one call to the next; changed only by the commands.
struct MusicSettings {
  std::uint8_t tempo = 120;
  std::uint8_t octave = 4;
  std::uint8_t length = 4;
  Articulation articulation = Articulation::normal;
  PlaybackMode mode = PlaybackMode::foreground;

  friend bool operator==(const MusicSettings&, const MusicSettings&) = default;
};

class MusicInterpreter {
 public:
  struct Progress {
    bool text_read;          // false: an entry did not fit in the queue
    bool appended_sounding;  // this run appended a sounding entry
  };

  // Settings to their defaults, resumption cleared.
  void reset();

  // Runs commands from `reader` until its text is used up, or until a
  // command's entry does not fit in `queue`; the reader then stands at the
  // start of that command, to be run again once there is room. A bad music
  // string raises run-time error 5; entries appended before stay queued.
  Progress run(MusicReader& reader, NoteRing& queue);

  const MusicSettings& settings() const { return settings_; }

 private:
  struct NoteValue {
    std::uint8_t length;
    unsigned dots;
  };
  using Command = bool (MusicInterpreter::*)(unsigned char letter, MusicReader&, NoteRing&);
  struct CommandRow {
    unsigned char letter;
    Command run;
  };
  static const CommandRow* find_command(unsigned char letter);

  bool note_letter(unsigned char letter, MusicReader&, NoteRing&);
  bool note_number(unsigned char letter, MusicReader&, NoteRing&);
  bool set_octave(unsigned char letter, MusicReader&, NoteRing&);
  bool octave_down(unsigned char letter, MusicReader&, NoteRing&);
  bool octave_up(unsigned char letter, MusicReader&, NoteRing&);
  bool set_length(unsigned char letter, MusicReader&, NoteRing&);
  bool pause(unsigned char letter, MusicReader&, NoteRing&);
  bool set_tempo(unsigned char letter, MusicReader&, NoteRing&);
  bool set_mode(unsigned char letter, MusicReader&, NoteRing&);

  NoteValue read_note_value(MusicReader& reader) const;
  static unsigned read_dots(MusicReader& reader);
  bool queue_note(int octave, int semitone, NoteValue value, NoteRing& queue);
  bool queue_pause(NoteValue value, NoteRing& queue);

  MusicSettings settings_;
  // A note's sounding entry is queued but its gap entry did not fit yet.
  bool resuming_ = false;
  bool appended_sounding_ = false;
};

}  // namespace tvg
