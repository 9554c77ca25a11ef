// A text in double quotes, the way messages and debug forms show a value: a backslash before '"'
// and '\', \t \r \n \0 for those characters, and \u{hex} for any other character that does not
// print (control, format, separator and private-use characters; the plain space prints).
#ifndef TARN_PROTO_DEBUG_QUOTE_HPP_
#define TARN_PROTO_DEBUG_QUOTE_HPP_

#include <string>
#include <string_view>

namespace tarn::launcher_proto {

void append_debug_quoted(std::string& out, std::string_view text);
[[nodiscard]] std::string debug_quoted(std::string_view text);

}  // namespace tarn::launcher_proto

#endif  // TARN_PROTO_DEBUG_QUOTE_HPP_
