/*
 * Holds an Ed25519 key for signing test payloads, made fresh or read from a PEM file, with its
 * public key kept as hex. Key owns the OpenSSL key and frees it when destroyed. Both ways of
 * making a key end in the constructor that reads the raw public key, and sign_hex signs with that
 * same key.
 */
#include "support/signing_key.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "proto/sha256.hpp"

namespace tarn::test {

struct SigningKey::Key {
  EVP_PKEY* pkey = nullptr;
  ~Key() { EVP_PKEY_free(pkey); }
};

std::unique_ptr<SigningKey::Key> SigningKey::fresh_key() {
  auto key = std::make_unique<Key>();
  // One-call key generation; a null result means no key was made.
  key->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (key->pkey == nullptr) throw std::runtime_error("cannot make an Ed25519 key");
  return key;
}

SigningKey::SigningKey() : SigningKey(fresh_key()) {}

SigningKey::SigningKey(std::unique_ptr<Key> key) : key_(std::move(key)) {
  std::array<std::uint8_t, 32> raw{};
  std::size_t size = raw.size();
  // An Ed25519 public key is 32 bytes, so its hex form is 64 characters; any other size throws.
  if (EVP_PKEY_get_raw_public_key(key_->pkey, raw.data(), &size) != 1 || size != raw.size()) {
    throw std::runtime_error("cannot read the Ed25519 public key");
  }
  public_key_hex_ = launcher_proto::to_hex(raw);
}

SigningKey SigningKey::read_pem(const std::filesystem::path& pem_file) {
  // Read through the path (wide on Windows), then parsed from memory.
  std::ifstream in(pem_file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open the signing key " + pem_file.string());
  const std::string pem{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Parsed from the in-memory copy. Key owns the parsed key at once, so throwing on a wrong key
  // type still frees it.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  auto key = std::make_unique<Key>();
  key->pkey = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
  if (key->pkey == nullptr || EVP_PKEY_is_a(key->pkey, "ED25519") != 1) {
    throw std::runtime_error("no Ed25519 private key in " + pem_file.string());
  }
  return SigningKey(std::move(key));
}

// Defaulted here, where Key is complete, since the unique_ptr needs Key's destructor.
SigningKey::~SigningKey() = default;
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;

std::string SigningKey::sign_hex(std::string_view message) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  std::array<std::uint8_t, 64> signature{};
  std::size_t size = signature.size();
  // Ed25519 signs in one pass with no separate digest, hence the null digest and the single
  // EVP_DigestSign call. The 64-byte signature comes back as 128 hex characters.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_->pkey) != 1 ||
      EVP_DigestSign(context.get(), signature.data(), &size,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
    throw std::runtime_error("cannot sign");
  }
  return launcher_proto::to_hex(signature);
}

}  // namespace tarn::test
