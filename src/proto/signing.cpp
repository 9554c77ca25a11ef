#include "proto/signing.hpp"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace tarn::launcher_proto {
namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using BigNum = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using BnCtx = std::unique_ptr<BN_CTX, Deleter<BN_CTX, BN_CTX_free>>;
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

BigNum from_dec(const char* text) {
  BIGNUM* n = nullptr;
  BN_dec2bn(&n, text);
  return BigNum(n);
}

// Whether the encoding decodes to a curve point as RFC 8032 decodes it: y (the sign bit aside)
// below p, x^2 = (y^2 - 1) / (d y^2 + 1) with a root, and no sign bit on x = 0. OpenSSL accepts
// any 32 bytes as a raw key and only finds out at verification, so a broken built-in key would
// pass as "bad signature" instead of being named; and it reads y modulo p and ignores the sign of
// x = 0, so second encodings of a few points (the identity among them) would verify signatures.
bool decompresses(const std::array<std::uint8_t, 32>& encoded) {
  static constexpr const char* kP =
      "57896044618658097711785492504343953926634992332820282019728792003956564819949";
  static constexpr const char* kD =
      "37095705934669439343138083508754565189542113879843219016388785533085940283555";
  BnCtx ctx(BN_CTX_new());
  BigNum p = from_dec(kP);
  BigNum d = from_dec(kD);
  std::array<std::uint8_t, 32> y_bytes = encoded;
  y_bytes[31] &= 0x7f;
  BigNum y(BN_lebin2bn(y_bytes.data(), static_cast<int>(y_bytes.size()), nullptr));
  BigNum y2(BN_new()), u(BN_new()), v(BN_new()), w(BN_new()), e(BN_new()), r(BN_new());
  if (!ctx || !p || !d || !y || !y2 || !u || !v || !w || !e || !r) return false;
  if (BN_cmp(y.get(), p.get()) >= 0) return false;
  const bool x_negative = (encoded[31] & 0x80) != 0;

  bool ok = BN_mod_sqr(y2.get(), y.get(), p.get(), ctx.get()) == 1 &&
            BN_mod_sub(u.get(), y2.get(), BN_value_one(), p.get(), ctx.get()) == 1 &&
            BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), ctx.get()) == 1 &&
            BN_mod_add(v.get(), v.get(), BN_value_one(), p.get(), ctx.get()) == 1 &&
            BN_mod_inverse(w.get(), v.get(), p.get(), ctx.get()) != nullptr &&
            BN_mod_mul(w.get(), w.get(), u.get(), p.get(), ctx.get()) == 1;
  if (!ok) return false;
  if (BN_is_zero(w.get())) return !x_negative;  // x = 0 has no negative
  // Euler's criterion: w is a square exactly when w^((p-1)/2) = 1.
  ok = BN_sub(e.get(), p.get(), BN_value_one()) == 1 && BN_rshift1(e.get(), e.get()) == 1 &&
       BN_mod_exp(r.get(), w.get(), e.get(), p.get(), ctx.get()) == 1;
  return ok && BN_is_one(r.get());
}

}  // namespace

std::optional<std::vector<std::uint8_t>> from_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = hex_value(hex[i]);
    int lo = hex_value(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return out;
}

std::expected<VerifyingKey, ProtoError> verifying_key(std::string_view hex) {
  auto bytes = from_hex(hex);
  if (!bytes || bytes->size() != 32) {
    return std::unexpected(ProtoError{ProtoError::Malformed{"public key", std::string(hex)}});
  }
  std::array<std::uint8_t, 32> key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  if (!decompresses(key)) {
    return std::unexpected(ProtoError{ProtoError::Malformed{"public key", "signature error"}});
  }
  return VerifyingKey(key);
}

bool verify(const VerifyingKey& key, std::string_view message, std::span<const std::uint8_t> signature) {
  if (signature.size() != 64) return false;
  PKey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.bytes().data(), key.bytes().size()));
  MdCtx md(EVP_MD_CTX_new());
  if (!pkey || !md) return false;
  if (EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(md.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace tarn::launcher_proto
