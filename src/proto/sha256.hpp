// Incremental SHA-256 (OpenSSL, hardware-accelerated where the CPU allows) and hex digests.
#ifndef TARN_PROTO_SHA256_HPP_
#define TARN_PROTO_SHA256_HPP_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tarn::launcher_proto {

// One digest in progress. Not thread-safe; move-only.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(std::span<const std::byte> data);
  void update(std::string_view data);
  // The digest as 64 lowercase hex digits. The object is then reset for a new digest.
  [[nodiscard]] std::string finish_hex();

 private:
  struct Context;
  std::unique_ptr<Context> ctx_;
};

// SHA-256 of `data` as 64 lowercase hex digits.
[[nodiscard]] std::string sha256_hex(std::string_view data);

// Lowercase hex of `bytes`.
[[nodiscard]] std::string to_hex(std::span<const std::uint8_t> bytes);

}  // namespace tarn::launcher_proto

#endif  // TARN_PROTO_SHA256_HPP_
