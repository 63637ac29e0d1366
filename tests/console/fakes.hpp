// Recording sinks and a scripted music gate for the console tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_screen.hpp"
#include "console/ports.hpp"
#include "support/console_screen_probe.hpp"

namespace tvg::testing {

class RecordingTerminal : public TerminalSink {
 public:
  void write(std::string_view bytes) override { writes.emplace_back(bytes); }
  std::string all() const {
    std::string s;
    for (const auto& w : writes) s += w;
    return s;
  }
  std::vector<std::string> writes;
};

class RecordingStream : public StreamSink {
 public:
  void write(std::string_view b) override {
    bytes += b;
    ++writes;
  }
  std::string bytes;
  int writes = 0;
};

class FakeMusic : public MusicGate {
 public:
  void wait_while_music_busy() override {
    ++waits;
    if (on_wait) on_wait();
  }
  int waits = 0;
  std::function<void()> on_wait;
};

// "prefix" followed by n in decimal (built by appending: GCC 12 misreports
// literal + std::string at -O3).
inline std::string numbered(std::string_view prefix, int n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

// A row's bytes with trailing blanks dropped.
inline std::string row_of(const ConsoleScreen& s, int row) {
  const test::ConsoleScreenProbe model(s);
  std::string out;
  for (int c = 1; c <= model.geometry().width; ++c) out.push_back(static_cast<char>(model.cell(row, c)));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace tvg::testing
