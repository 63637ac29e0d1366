// The name check: one pass over the name's bytes, appending to the complete
// path and keeping the start of every directory component on a stack so that
// "." and ".." can be taken back out. The channels (channels.cpp) decide what
// is opened; the host mapping of the result lives in platform/.
#include "files/name_check.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "base/errors.hpp"
#include "base/upper_case.hpp"

namespace tvg {
namespace {

constexpr std::array<std::string_view, 9> kDeviceNames{"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                       "LPT1", "LPT2", "LPT3", "PIPE"};

// Bytes no component may hold, besides the control bytes below 0x20.
constexpr std::string_view kForbiddenBytes = "\"+,:;<=>[]|";

constexpr char kCurrentDrive = 'C';
constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtensionLength = 3;

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_forbidden(char c) {
  return static_cast<unsigned char>(c) < 0x20 || kForbiddenBytes.find(c) != std::string_view::npos;
}

// Builds the complete path. Components are appended in place; `component_start`
// is where the one being read begins, `directory_starts` where each finished
// directory component began.
class PathBuilder {
 public:
  explicit PathBuilder(std::string prefix) : path_(std::move(prefix)), component_start_(path_.size()) {}

  void add(char c) {
    if (is_separator(c)) {
      finish_component(/*separator=*/c);
      return;
    }
    if (is_forbidden(c)) raise_runtime_error(kBadFileName);
    if (c == '.') {
      add_dot();
    } else {
      add_other(upper_case(c));
    }
  }

  std::string finish() && {
    finish_component(/*separator=*/'\0');
    return std::move(path_);
  }

 private:
  void add_dot() {
    if (leading_dots_ > 0 || component_length() == 0) {
      // Only "." and ".." may begin with a dot.
      if (leading_dots_ == 2) raise_runtime_error(kBadFileName);
      ++leading_dots_;
      append('.');
      return;
    }
    if (in_extension_) raise_runtime_error(kBadFileName);  // a second dot
    in_extension_ = true;
    append('.');
  }

  void add_other(char c) {
    if (leading_dots_ > 0) raise_runtime_error(kBadFileName);
    if (!in_extension_) {
      if (name_length_ < kNameLength) {
        ++name_length_;
        append(c);
        return;
      }
      // A ninth character before any dot starts the extension.
      in_extension_ = true;
      append('.');
    }
    if (extension_length_ < kExtensionLength) {
      ++extension_length_;
      append(c);
    }
    // Further extension characters are dropped.
  }

  void finish_component(char separator) {
    if (leading_dots_ == 1) {
      path_.resize(component_start_);  // "." and its separator go
    } else if (leading_dots_ == 2) {
      if (directory_starts_.empty()) raise_runtime_error(kBadFileName);  // above the root
      path_.resize(directory_starts_.back());
      directory_starts_.pop_back();
    } else if (separator != '\0') {
      directory_starts_.push_back(component_start_);
      append(separator);
    }
    component_start_ = path_.size();
    leading_dots_ = 0;
    in_extension_ = false;
    name_length_ = 0;
    extension_length_ = 0;
  }

  void append(char c) {
    if (path_.size() + 1 > kMaxCompletePath) raise_runtime_error(kBadFileName);
    path_.push_back(c);
  }

  std::size_t component_length() const { return path_.size() - component_start_; }

  std::string path_;
  std::size_t component_start_;
  std::vector<std::size_t> directory_starts_;
  int leading_dots_ = 0;
  bool in_extension_ = false;
  std::size_t name_length_ = 0;
  std::size_t extension_length_ = 0;
};

}  // namespace

bool is_device_name(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return false;
  std::string head;
  std::transform(name.begin(), name.begin() + 4, std::back_inserter(head), upper_case);
  return std::find(kDeviceNames.begin(), kDeviceNames.end(), head) != kDeviceNames.end();
}

std::string complete_path(std::string_view name) {
  char drive = kCurrentDrive;
  if (name.size() >= 2 && name[1] == ':') {
    drive = upper_case(name[0]);
    name.remove_prefix(2);
  }
  std::string prefix{drive, ':'};
  if (name.empty() || !is_separator(name.front())) {
    // Relative to the drive's current directory, which only C: has.
    if (drive != kCurrentDrive) raise_runtime_error(kDeviceUnavailable);
    prefix += '\\';
  } else {
    // The root separator is copied as typed; it begins no component.
    prefix += name.front();
    name.remove_prefix(1);
  }
  PathBuilder builder(std::move(prefix));
  for (char c : name) builder.add(c);
  return std::move(builder).finish();
}

bool last_component_has_wildcard(std::string_view path) {
  auto separator = path.find_last_of("\\/");
  auto last = separator == std::string_view::npos ? path : path.substr(separator + 1);
  return last.find_first_of("*?") != std::string_view::npos;
}

}  // namespace tvg
