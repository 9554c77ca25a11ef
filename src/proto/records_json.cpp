#include "proto/records_json.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <iterator>

#include "proto/json/write.hpp"

namespace tarn::launcher_proto {
namespace {

void indent(std::string& out, std::size_t depth) {
  out.append(2 * depth, ' ');
}

// One object in the pretty layout: "{", each member on a line of its own one level deeper, and
// the closing "}" on a line of its own at the object's level.
class PrettyObject {
 public:
  PrettyObject(std::string& out, std::size_t depth) : out_(out), depth_(depth) { out_ += '{'; }

  void text(std::string_view key, std::string_view value) {
    this->key(key);
    json::append_string(out_, value);
  }

  void number(std::string_view key, std::uint64_t value) {
    this->key(key);
    fmt::format_to(std::back_inserter(out_), "{}", value);
  }

  // Starts a member whose value the caller writes.
  void key(std::string_view key) {
    out_ += first_ ? "\n" : ",\n";
    first_ = false;
    indent(out_, depth_ + 1);
    json::append_string(out_, key);
    out_ += ": ";
  }

  void close() {
    out_ += '\n';
    indent(out_, depth_);
    out_ += '}';
  }

 private:
  std::string& out_;
  std::size_t depth_;
  bool first_ = true;
};

}  // namespace

std::string write_pretty(const BuildManifest& manifest) {
  std::string out;
  out.reserve(256 + manifest.notes.size() + manifest.files.size() * 160);
  PrettyObject top(out, 0);
  top.text("build_id", manifest.build_id);
  top.text("version", manifest.version);
  top.text("channel", manifest.channel);
  top.number("created", manifest.created);
  top.text("notes", manifest.notes);
  top.text("exe", manifest.exe);
  top.key("files");
  if (manifest.files.empty()) {
    out += "[]";
  } else {
    out += '[';
    for (std::size_t i = 0; i < manifest.files.size(); ++i) {
      out += i == 0 ? "\n" : ",\n";
      indent(out, 2);
      PrettyObject file(out, 2);
      file.text("path", manifest.files[i].path);
      file.number("size", manifest.files[i].size);
      file.text("sha256", manifest.files[i].sha256);
      file.close();
    }
    out += '\n';
    indent(out, 1);
    out += ']';
  }
  top.close();
  return out;
}

}  // namespace tarn::launcher_proto
