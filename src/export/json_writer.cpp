// The JSON Lines writer over nlohmann-json's ordered object, so the keys
// keep the table's order. The object is made once with every key and only
// its values change from one application to the next, which keeps the keys'
// and values' room. The answers are UTF-8 already (the reader decoded them);
// a file's name is bytes, and what of it is not UTF-8 is dumped as U+FFFD.
#include "export/json_writer.hpp"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "export/export_fields.hpp"

namespace tvg {

struct JsonLinesWriter::Object {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
};

JsonLinesWriter::JsonLinesWriter() : object_(std::make_unique<Object>()) {
  for (const std::string_view name : kExportFields) object_->json[name] = "";
  object_->json[kSourceField] = "";
  object_->json[kOffsetField] = std::uint64_t{0};
}

JsonLinesWriter::~JsonLinesWriter() = default;

void JsonLinesWriter::append(const ReadApplication& application, std::string_view source, std::string& out) {
  auto value = object_->json.begin();
  for (const std::string& answer : application.answers) (value++)->get_ref<std::string&>() = answer;
  (value++)->get_ref<std::string&>() = source;
  value->get_ref<nlohmann::ordered_json::number_unsigned_t&>() = application.offset;
  out += object_->json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  out += '\n';
}

}  // namespace tvg
