/*
 * Writes text as a JSON string literal: runs of bytes that need no escaping are copied whole, and
 * each byte where plain_run_end stops gets its escape.
 */
#include "proto/json/write.hpp"

#include "proto/json/plain_run.hpp"

namespace tarn::json {

void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  // Each pass copies the pending run up to i, escapes byte i, and resumes the search just past it.
  for (std::size_t i = detail::plain_run_end(text, 0); i < text.size();
       i = detail::plain_run_end(text, run)) {
    const auto c = static_cast<unsigned char>(text[i]);
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(text.substr(run));
  out.push_back('"');
}

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_string(out, text);
  return out;
}

}  // namespace tarn::json
