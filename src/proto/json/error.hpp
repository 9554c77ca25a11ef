// A refusal of the JSON reader: its message and where the reader stopped.
#ifndef TARN_PROTO_JSON_ERROR_HPP_
#define TARN_PROTO_JSON_ERROR_HPP_

#include <cstddef>
#include <string>

namespace tarn::json {

struct Error {
  std::string message;
  std::size_t line = 0;  // from 1; 0 when the error has no position
  std::size_t column = 0;

  // The message, followed by " at line {} column {}" when the error has a position.
  [[nodiscard]] std::string display() const;

  friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace tarn::json

#endif  // TARN_PROTO_JSON_ERROR_HPP_
