// The error of the launcher_proto module.
#ifndef TARN_PROTO_PROTO_ERROR_HPP_
#define TARN_PROTO_PROTO_ERROR_HPP_

#include <string>
#include <system_error>
#include <variant>

#include "proto/json/error.hpp"

namespace tarn::launcher_proto {

struct ProtoError {
  // "bad signature on {what}"; what is "build manifest" or "launcher manifest".
  struct SignatureRejected {
    std::string what;
  };
  // "malformed {what}: {detail}"
  struct Malformed {
    std::string what;
    std::string detail;
  };
  // The text itself ("no LOCALAPPDATA / HOME").
  struct DataFolder {
    std::string text;
  };
  // The system error's own text.
  struct Io {
    std::error_code error;
  };
  // The reader's message, with " at line {} column {}" when it has a position.
  struct Json {
    json::Error error;
  };

  std::variant<SignatureRejected, Malformed, DataFolder, Io, Json> kind;

  [[nodiscard]] std::string display() const;
};

}  // namespace tarn::launcher_proto

#endif  // TARN_PROTO_PROTO_ERROR_HPP_
