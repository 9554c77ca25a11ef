#include "logging/format.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace tarn::logging {

void append_value(std::string& out, const Field& field) {
  switch (field.kind) {
    case Field::Kind::kText: {
      out.push_back('"');
      for (char c : field.text()) {
        switch (c) {
          case '\\': out += "\\\\"; break;
          case '"': out += "\\\""; break;
          case '\t': out += "\\t"; break;
          case '\r': out += "\\r"; break;
          case '\n': out += "\\n"; break;
          default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
              fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<unsigned>(c));
            } else {
              out.push_back(c);
            }
        }
      }
      out.push_back('"');
      break;
    }
    case Field::Kind::kDisplay:
    case Field::Kind::kDebug: out += field.text(); break;
    case Field::Kind::kSigned: fmt::format_to(std::back_inserter(out), "{}", field.signed_value); break;
    case Field::Kind::kUnsigned: fmt::format_to(std::back_inserter(out), "{}", field.unsigned_value); break;
    case Field::Kind::kBool: out += field.bool_value ? "true" : "false"; break;
  }
}

std::string format_line(const Record& record) {
  static constexpr std::string_view kLevels[] = {"", "ERROR", " WARN", " INFO", "DEBUG", "TRACE"};
  auto micros = std::chrono::floor<std::chrono::microseconds>(record.time);
  std::string line = fmt::format("{:%Y-%m-%dT%H:%M:%S}Z {} {}: {}", micros,
                                 kLevels[static_cast<int>(record.level)], record.target, record.message);
  for (const Field& f : record.fields) {
    line.push_back(' ');
    line += f.name;
    line.push_back('=');
    append_value(line, f);
  }
  line.push_back('\n');
  return line;
}

}  // namespace tarn::logging
