// What several runs leave in one answer file: their records, each whole and
// once, in whatever order their commits came.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tvg_e2e.hpp"

namespace tvg::test {

// The file is `kept` followed by every one of `records` once, in any order,
// and nothing else.
inline ::testing::AssertionResult holds_each_record_once(const std::string& file, const std::string& kept,
                                                         std::vector<std::string> records) {
  if (file.compare(0, kept.size(), kept) != 0)
    return ::testing::AssertionFailure() << "the earlier contents changed\n" << same_bytes(kept, file);
  std::size_t at = kept.size();
  while (!records.empty()) {
    auto next = std::find_if(records.begin(), records.end(), [&](const std::string& record) {
      return file.compare(at, record.size(), record) == 0;
    });
    if (next == records.end())
      return ::testing::AssertionFailure() << "no whole record at offset " << at << " of " << file.size()
                                           << "; " << records.size() << " records missing";
    at += next->size();
    records.erase(next);
  }
  if (at != file.size())
    return ::testing::AssertionFailure() << file.size() - at << " bytes after the records";
  return ::testing::AssertionSuccess();
}

}  // namespace tvg::test
