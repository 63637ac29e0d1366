// What the tests see inside the file channels: whether a number names an
// open channel, which the program itself never needs to ask.
#pragma once

#include <cstddef>

#include "files/channels.hpp"

namespace tvg::test {

struct FileChannelsProbe {
  static bool is_open(const FileChannels& channels, int number) {
    return number >= FileChannels::kFirstChannel && number <= FileChannels::kLastChannel &&
           channels.channels_[static_cast<std::size_t>(number)] != nullptr;
  }
};
inline bool is_open(const FileChannels& channels, int number) {
  return FileChannelsProbe::is_open(channels, number);
}

}  // namespace tvg::test
