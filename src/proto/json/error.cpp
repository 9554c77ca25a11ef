/*
 * Formats an Error as text, appending line and column when it has a position.
 */
#include "proto/json/error.hpp"

#include <fmt/format.h>

namespace tarn::json {

std::string Error::display() const {
  if (line == 0) return message;
  return fmt::format("{} at line {} column {}", message, line, column);
}

}  // namespace tarn::json
