// An Ed25519 key pair made for a test run, signing as the service does.
#ifndef TARN_TESTS_SUPPORT_SIGNING_KEY_HPP_
#define TARN_TESTS_SUPPORT_SIGNING_KEY_HPP_

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tarn::test {

class SigningKey {
 public:
  // A fresh key pair.
  SigningKey();
  // The key pair whose private half `pem_file` holds (PEM, as `openssl genpkey -algorithm
  // ed25519` writes it). Throws std::runtime_error when the file holds no Ed25519 key.
  [[nodiscard]] static SigningKey read_pem(const std::filesystem::path& pem_file);
  ~SigningKey();
  SigningKey(SigningKey&&) noexcept;
  SigningKey& operator=(SigningKey&&) noexcept;

  // The public key as 64 lowercase hex digits.
  [[nodiscard]] const std::string& public_key_hex() const noexcept { return public_key_hex_; }
  // The signature of `message` as 128 lowercase hex digits.
  [[nodiscard]] std::string sign_hex(std::string_view message) const;

 private:
  struct Key;
  explicit SigningKey(std::unique_ptr<Key> key);
  static std::unique_ptr<Key> fresh_key();
  std::unique_ptr<Key> key_;
  std::string public_key_hex_;
};

}  // namespace tarn::test

#endif  // TARN_TESTS_SUPPORT_SIGNING_KEY_HPP_
