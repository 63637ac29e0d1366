// The JSON Lines writer over nlohmann-json's ordered object, so the keys
// keep the table's order. The object is made once with every key and only
// its values change from one application to the next, which keeps the keys'
// and values' room. The answers are UTF-8 already (the reader decoded them),
// so the dump cannot meet an invalid sequence.
#include "export/json_writer.hpp"

#include <nlohmann/json.hpp>

#include "export/export_fields.hpp"

namespace tvg {

struct JsonLinesWriter::Object {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
};

JsonLinesWriter::JsonLinesWriter() : object_(std::make_unique<Object>()) {
  for (const ExportField& field : kExportFields) object_->json[field.name] = "";
}

JsonLinesWriter::~JsonLinesWriter() = default;

void JsonLinesWriter::append(const ReadApplication& application, std::string& out) {
  std::size_t i = 0;
  for (auto& value : object_->json) value.get_ref<std::string&>() = application.answers[i++];
  out += object_->json.dump();
  out += '\n';
}

}  // namespace tvg
