#include "proto/records_json.hpp"

#include <fmt/format.h>

#include <iterator>

#include "proto/json/write.hpp"

namespace tarn::launcher_proto {
namespace {

void append_key(std::string& out, std::string_view indent, std::string_view key) {
  out += indent;
  json::append_string(out, key);
  out += ": ";
}

void append_text_member(std::string& out, std::string_view indent, std::string_view key,
                        std::string_view value) {
  append_key(out, indent, key);
  json::append_string(out, value);
}

void append_number_member(std::string& out, std::string_view indent, std::string_view key,
                          std::uint64_t value) {
  append_key(out, indent, key);
  fmt::format_to(std::back_inserter(out), "{}", value);
}

}  // namespace

std::string write_pretty(const BuildManifest& manifest) {
  std::string out;
  out.reserve(256 + manifest.notes.size() + manifest.files.size() * 160);
  out += "{\n";
  append_text_member(out, "  ", "build_id", manifest.build_id);
  out += ",\n";
  append_text_member(out, "  ", "version", manifest.version);
  out += ",\n";
  append_text_member(out, "  ", "channel", manifest.channel);
  out += ",\n";
  append_number_member(out, "  ", "created", manifest.created);
  out += ",\n";
  append_text_member(out, "  ", "notes", manifest.notes);
  out += ",\n";
  append_text_member(out, "  ", "exe", manifest.exe);
  out += ",\n";
  append_key(out, "  ", "files");
  if (manifest.files.empty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (std::size_t i = 0; i < manifest.files.size(); ++i) {
      const FileEntry& file = manifest.files[i];
      out += "    {\n";
      append_text_member(out, "      ", "path", file.path);
      out += ",\n";
      append_number_member(out, "      ", "size", file.size);
      out += ",\n";
      append_text_member(out, "      ", "sha256", file.sha256);
      out += i + 1 < manifest.files.size() ? "\n    },\n" : "\n    }\n";
    }
    out += "  ]";
  }
  out += "\n}";
  return out;
}

}  // namespace tarn::launcher_proto
