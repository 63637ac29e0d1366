// Reading an answer file back: its bytes, fed in pieces of any size, split
// into applications by the 23-line layout that the questionnaire writes. A
// damaged application is reported with its offset and skipped, and reading
// goes on where the next application begins (its first line's opening
// bytes, found even in the middle of a line, where an application was added
// after a torn one). An answer may hold any byte but CR and LF, 1A too;
// 1A bytes are padding only where an application would begin or up to the
// file's end. Pure: the bytes come from the caller, the results go to a
// sink.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/application_texts.hpp"

namespace tvg {

// One whole application: its nineteen answers as UTF-8, in record order.
struct ReadApplication {
  std::uint64_t offset = 0;  // of its first byte in the file
  std::array<std::string, application_texts::field_count> answers;
};

// An application that is not exported: `offset` is where it begins, `what`
// says which line is wrong and how (in UTF-8).
struct ReadDamage {
  std::uint64_t offset = 0;
  std::string what;
};

class ApplicationSink {
 public:
  virtual ~ApplicationSink() = default;
  virtual void application(const ReadApplication& application) = 0;
  virtual void damage(const ReadDamage& damage) = 0;
};

class ApplicationReader {
 public:
  // Longer lines than this are damage; so the bytes held stay bounded
  // whatever the file holds.
  static constexpr std::size_t kLongestLine = 65536;

  explicit ApplicationReader(ApplicationSink& sink) : sink_(sink) {}

  // The next bytes of the file. Every application and damage that they
  // complete reaches the sink before this returns.
  void feed(std::string_view bytes);
  // The end of the file: what is left is reported.
  void finish();

  // Whether every application so far was whole.
  bool all_whole() const { return damaged_ == 0; }

 private:
  enum class Mode { record_start, skipping };
  enum class Outcome { need_more, progressed, finished };
  struct Failure;

  void parse(bool at_end);
  Outcome step(std::size_t& pos, bool at_end);
  Outcome skip(std::size_t& pos, bool at_end);
  Outcome read_record(std::size_t& pos, bool at_end);
  Outcome fail(std::size_t& pos, const Failure& failure);

  ApplicationSink& sink_;
  std::string pending_;     // the bytes not yet consumed
  std::uint64_t base_ = 0;  // file offset of pending_[0]
  Mode mode_ = Mode::record_start;
  std::uint64_t damaged_ = 0;
  ReadApplication current_;  // reused, so that its strings keep their room
};

}  // namespace tvg
