// The log line format: time, level, target, message and fields.
#ifndef TARN_LOGGING_FORMAT_HPP_
#define TARN_LOGGING_FORMAT_HPP_

#include <chrono>
#include <string>

#include "logging/log.hpp"
#include "logging/sink.hpp"

namespace tarn::logging {

// Appends a field's value as a log line writes it: a text value quoted and escaped, a display
// text or debug form as it stands with its control characters escaped.
void append_value(std::string& out, const Field& field);

// Appends `time` as UTC "YYYY-MM-DDTHH:MM:SS.ffffffZ".
void append_utc_time(std::string& out, std::chrono::system_clock::time_point time);

// Appends the whole line, ending in a line feed; the message is written like a display text.
void append_line(std::string& out, const Record& record);

// The whole line, ending in a line feed:
// "2024-05-01T12:00:00.000042Z  INFO tarn_launcher::worker: message name=value ...".
[[nodiscard]] std::string format_line(const Record& record);

}  // namespace tarn::logging

#endif  // TARN_LOGGING_FORMAT_HPP_
