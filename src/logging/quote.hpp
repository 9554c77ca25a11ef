// Quoting a value for a log line or a debug form: double quotes around it, with backslash
// escapes for quotes, backslashes, tab, carriage return, line feed and NUL, and \u{hex} for
// every other character that does not print.
#ifndef TARN_LOGGING_QUOTE_HPP_
#define TARN_LOGGING_QUOTE_HPP_

#include <string>
#include <string_view>

namespace tarn::logging {

// Appends `value` quoted and escaped. Bytes that are not valid UTF-8 are written as the
// replacement character U+FFFD, so a line stays readable text.
void append_quoted(std::string& out, std::string_view value);

// (Named so that argument lookup never picks std::quoted instead.)
[[nodiscard]] std::string quote(std::string_view value);

}  // namespace tarn::logging

#endif  // TARN_LOGGING_QUOTE_HPP_
