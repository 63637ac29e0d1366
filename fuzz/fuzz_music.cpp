// Fuzzes the music-string interpreter with arbitrary music strings, played
// one after another ('|' separates them) so that the settings carry over.
// Each string runs twice, into a queue emptied whenever it is full and into
// one that the first byte's pattern empties only a few entries at a time;
// the queued entries, the error and the settings must come out the same,
// and a note played after them all must queue its sounding entry first.
// Illegal function call (5) is an answer; a full queue must always hold the
// interpreter up and some room must always let it go on.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/errors.hpp"
#include "fuzz_check.hpp"
#include "tune/music_interpreter.hpp"
#include "tune/note_ring.hpp"

namespace {

using tvg::EntryKind;
using tvg::MusicInterpreter;
using tvg::NoteEntry;
using tvg::NoteRing;

void check_settings(const tvg::MusicSettings& s) {
  FUZZ_CHECK(s.tempo >= 32, "tempo 32 to 255");
  FUZZ_CHECK(s.octave <= 6, "octave 0 to 6");
  FUZZ_CHECK(s.length >= 1 && s.length <= 64, "length 1 to 64");
}

// One interpreter and the entries it has queued so far, in order.
struct Player {
  MusicInterpreter interpreter;
  NoteRing queue;
  std::vector<NoteEntry> entries;
  std::vector<std::optional<int>> errors;  // per string

  // Takes up to `count` entries off the queue, as the tick handler would.
  void take(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::optional<NoteEntry> entry = queue.take_entry();
      if (!entry) return;
      if (entry->kind == EntryKind::sounding) queue.uncount_sounding();
      FUZZ_CHECK(entry->kind == EntryKind::sounding || entry->kind == EntryKind::gap, "entry kind");
      FUZZ_CHECK(entry->duration >= 1, "an entry lasts at least one tick");
      FUZZ_CHECK(entry->divisor >= 1, "a divisor is never 0");
      FUZZ_CHECK(entry->kind == EntryKind::sounding || entry->divisor == tvg::kSilentDivisor,
                 "a gap is silent");
      entries.push_back(*entry);
    }
  }

  // Plays one string; `room` says how many entries to take at each full queue.
  template <typename Room>
  void play(std::string_view text, Room room) {
    tvg::MusicReader reader(text);
    std::optional<int> error;
    // Every command queues at most two entries and reads at least one byte.
    std::size_t rounds_left = 2 * text.size() + 2;
    try {
      for (;;) {
        const MusicInterpreter::Progress progress = interpreter.run(reader, queue);
        if (progress.text_read) break;
        FUZZ_CHECK(queue.full(), "the interpreter stops only at a full queue");
        FUZZ_CHECK(rounds_left-- > 0, "the interpreter goes on once there is room");
        take(room());
      }
    } catch (const tvg::RuntimeError& e) {
      FUZZ_CHECK(e.number == 5, "a bad music string is error 5");
      error = e.number;
    }
    errors.push_back(error);
    check_settings(interpreter.settings());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pattern = data[0];
  const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);

  Player at_once;  // the queue is emptied each time it is full
  Player by_few;   // 1 to 8 entries taken each time, in the pattern's order
  std::size_t turn = 0;
  const auto everything = [] { return NoteRing::kCapacity; };
  const auto a_few = [&] { return std::size_t{1} + ((pattern >> (3 * (turn++ % 3))) & 7U); };

  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find('|', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view text = all.substr(start, end - start);
    at_once.play(text, everything);
    by_few.play(text, a_few);
    // Whatever is still queued plays out before the next string is compared.
    at_once.take(NoteRing::kCapacity);
    by_few.take(NoteRing::kCapacity);
    FUZZ_CHECK(at_once.entries == by_few.entries, "the same entries, however the queue is emptied");
    FUZZ_CHECK(at_once.errors == by_few.errors, "the same errors, however the queue is emptied");
    FUZZ_CHECK(at_once.interpreter.settings() == by_few.interpreter.settings(), "the same settings");
    start = end + 1;
  }
  // Nothing is owed once a string has been read: the next note queues its
  // sounding entry first.
  for (Player* player : {&at_once, &by_few}) {
    player->entries.clear();
    player->play("C", everything);
    player->take(NoteRing::kCapacity);
    FUZZ_CHECK(!player->entries.empty() && player->entries.front().kind == EntryKind::sounding,
               "a new note starts with its sounding entry");
  }
  return 0;
}
