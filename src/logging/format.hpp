// The log line format: time, level, target, message and fields.
#ifndef TARN_LOGGING_FORMAT_HPP_
#define TARN_LOGGING_FORMAT_HPP_

#include <string>

#include "logging/log.hpp"
#include "logging/sink.hpp"

namespace tarn::logging {

// Appends a field's value as a log line writes it.
void append_value(std::string& out, const Field& field);

// The whole line, ending in a line feed.
[[nodiscard]] std::string format_line(const Record& record);

}  // namespace tarn::logging

#endif  // TARN_LOGGING_FORMAT_HPP_
