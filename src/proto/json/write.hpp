// Writing JSON text.
#ifndef TARN_PROTO_JSON_WRITE_HPP_
#define TARN_PROTO_JSON_WRITE_HPP_

#include <string>
#include <string_view>

namespace tarn::json {

// Appends `text` as a JSON string: in double quotes, with \" \\ \b \t \n \f \r, every other
// character below U+0020 as \u00XX (lowercase hex), and everything else ("/", DEL, UTF-8) unchanged.
void append_string(std::string& out, std::string_view text);
// The same as a new string.
[[nodiscard]] std::string quoted(std::string_view text);

}  // namespace tarn::json

#endif  // TARN_PROTO_JSON_WRITE_HPP_
