// Why a download did not end in its target file.
#ifndef TARN_FETCH_FETCH_ERROR_HPP_
#define TARN_FETCH_FETCH_ERROR_HPP_

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

#include "http/error.hpp"

namespace tarn::fetch {

struct FetchError {
  // "download interrupted after {received} of {expected} bytes: {error}"
  struct ReadFailed {
    std::uint64_t received = 0;  // before the failing read
    std::uint64_t expected = 0;
    http::Error error;
  };
  // "{what} {path}: {error}"; "creating" names the part file or its folder, the others the part file.
  struct Io {
    enum class What : std::uint8_t { kCreating, kWriting, kFlushing, kRenaming };
    What what = What::kCreating;
    std::filesystem::path path;
    std::error_code error;
  };
  // "wrong size: expected {expected} bytes, got {got}"
  struct WrongSize {
    std::uint64_t expected = 0;
    std::uint64_t got = 0;
  };
  // "wrong SHA-256: expected {expected}, got {got}"
  struct WrongHash {
    std::string expected;  // as the caller gave it
    std::string got;       // 64 lowercase hex digits
  };

  std::variant<ReadFailed, Io, WrongSize, WrongHash> kind;

  [[nodiscard]] std::string display() const;
};

}  // namespace tarn::fetch

#endif  // TARN_FETCH_FETCH_ERROR_HPP_
