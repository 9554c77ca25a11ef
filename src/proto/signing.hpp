// Ed25519 verification of the service's signed documents.
#ifndef TARN_PROTO_SIGNING_HPP_
#define TARN_PROTO_SIGNING_HPP_

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "proto/proto_error.hpp"

namespace tarn::launcher_proto {

// A 32-byte Ed25519 public key whose encoding is known to decompress to a curve point.
class VerifyingKey {
 public:
  [[nodiscard]] const std::array<std::uint8_t, 32>& bytes() const { return bytes_; }

 private:
  friend std::expected<VerifyingKey, ProtoError> verifying_key(std::string_view hex);
  explicit VerifyingKey(const std::array<std::uint8_t, 32>& bytes) : bytes_(bytes) {}
  std::array<std::uint8_t, 32> bytes_;
};

// Parses 64 hex digits (either case) into a key.
// Errors: Malformed{"public key", the whole text} when the text is not hex or not 32 bytes;
// Malformed{"public key", "signature error"} when the bytes are no curve point.
[[nodiscard]] std::expected<VerifyingKey, ProtoError> verifying_key(std::string_view hex);

// Hex digits of either case to bytes; nullopt on an odd length or a non-hex character.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> from_hex(std::string_view hex);

// Whether `signature` (R then S, 64 bytes) signs `message` under `key`: S must be below the
// group order and [S]B - [k]A must encode to R exactly (no cofactor); keys and R of small order
// are not refused. False for a signature of any other length. Thread-safe.
[[nodiscard]] bool verify(const VerifyingKey& key, std::string_view message,
                          std::span<const std::uint8_t> signature);

}  // namespace tarn::launcher_proto

#endif  // TARN_PROTO_SIGNING_HPP_
