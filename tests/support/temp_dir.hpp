// A fresh directory for one test, removed with everything in it at the end,
// and whole-file reads and writes of raw bytes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tvg::test {

class TempDir {
 public:
  TempDir();  // under $TMPDIR, else /tmp
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, std::string_view bytes);
// The file's bytes, or nothing when it cannot be read as a file.
std::optional<std::string> read_file(const std::filesystem::path& path);

}  // namespace tvg::test
