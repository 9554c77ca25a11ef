// A text in double quotes, the way messages and debug forms show a value: a backslash before '"'
// and '\', \t \r \n \0 for those characters, and \u{hex} for any other character that does not
// print (control, format, separator and private-use characters; the plain space prints).
#ifndef TARN_PROTO_DEBUG_QUOTE_HPP_
#define TARN_PROTO_DEBUG_QUOTE_HPP_

#include <string>
#include <string_view>

namespace tarn::launcher_proto {

// How NUL is written: \0 in messages and debug forms; a log line's text values write it like
// every other character that does not print, as \u{0}.
enum class Nul { kShort, kCodePoint };

void append_debug_quoted(std::string& out, std::string_view text, Nul nul = Nul::kShort);
[[nodiscard]] std::string debug_quoted(std::string_view text);

}  // namespace tarn::launcher_proto

#endif  // TARN_PROTO_DEBUG_QUOTE_HPP_
