// Applications as JSON Lines: one object per application on a line of its
// own, its keys the field names in record order.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "export/application_reader.hpp"

namespace tvg {

class JsonLinesWriter {
 public:
  JsonLinesWriter();
  ~JsonLinesWriter();
  JsonLinesWriter(const JsonLinesWriter&) = delete;
  JsonLinesWriter& operator=(const JsonLinesWriter&) = delete;

  // `source`: the name of the file the application was read from.
  void append(const ReadApplication& application, std::string_view source, std::string& out);

 private:
  struct Object;
  std::unique_ptr<Object> object_;
};

}  // namespace tvg
