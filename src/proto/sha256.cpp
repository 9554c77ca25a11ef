/*
 * Computes SHA-256 digests through an OpenSSL digest context that lives behind the Context struct,
 * which frees the context when destroyed. The constructor creates and initialises it, and update
 * adds bytes over any number of calls. finish_hex finalises the digest, re-initialises the context
 * and renders the 32 bytes with to_hex, and sha256_hex runs that sequence once.
 */
#include "proto/sha256.hpp"

#include <openssl/evp.h>

#include <cstdlib>

namespace tarn::launcher_proto {

struct Sha256::Context {
  EVP_MD_CTX* md = nullptr;
  ~Context() { EVP_MD_CTX_free(md); }
};

namespace {

void init(EVP_MD_CTX* md) {
  // Failing here means OpenSSL itself is broken (no memory, no SHA-256): nothing to recover.
  if (EVP_DigestInit_ex(md, EVP_sha256(), nullptr) != 1) std::abort();
}

}  // namespace

Sha256::Sha256() : ctx_(std::make_unique<Context>()) {
  ctx_->md = EVP_MD_CTX_new();
  if (ctx_->md == nullptr) std::abort();
  init(ctx_->md);
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const std::byte> data) {
  // An empty span adds nothing to the digest, so OpenSSL is not called for it.
  if (!data.empty()) EVP_DigestUpdate(ctx_->md, data.data(), data.size());
}

void Sha256::update(std::string_view data) {
  update(std::as_bytes(std::span(data)));
}

std::string Sha256::finish_hex() {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx_->md, digest.data(), &length);
  // Re-initialising straight after finalising lets the next update start a fresh digest on the
  // same object.
  init(ctx_->md);
  return to_hex(digest);
}

std::string sha256_hex(std::string_view data) {
  Sha256 h;
  h.update(data);
  return h.finish_hex();
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // Each byte gives two digits, high nibble first: 0xA7 becomes 'a' then '7'.
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xf]);
  }
  return out;
}

}  // namespace tarn::launcher_proto
