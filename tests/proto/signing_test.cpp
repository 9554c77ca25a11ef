#include "proto/signing.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tarn/config.hpp"

namespace tarn::launcher_proto {
namespace {

// The first example key and signature of RFC 8032 (empty message).
constexpr std::string_view kRfcKey = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
constexpr std::string_view kRfcSignature =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0"
    "595bbe24655141438e7a100b";
// An order-8 point, usable as a key and as R.
constexpr std::string_view kTorsion = "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a";
constexpr std::string_view kIdentity = "0100000000000000000000000000000000000000000000000000000000000000";
constexpr std::string_view kZero = "0000000000000000000000000000000000000000000000000000000000000000";

bool verifies(std::string_view key_hex, std::string_view message, std::string_view signature_hex) {
  auto key = verifying_key(key_hex);
  EXPECT_TRUE(key.has_value()) << key_hex;
  auto signature = from_hex(signature_hex);
  EXPECT_TRUE(signature.has_value()) << signature_hex;
  return key && signature && verify(*key, message, *signature);
}

TEST(Verify, FollowsTheStrictCofactorlessRule) {
  struct Case {
    const char* name;
    std::string_view key;
    std::string message;
    std::string signature;
    bool valid;
  };
  const Case cases[] = {
      {"rfc example", kRfcKey, "", std::string(kRfcSignature), true},
      {"upper-case digits", kRfcKey, "",
       "E5564300C360AC729086E2CC806E828A84877F1EB8E5D974D873E065224901555FB8821590A33BACC61E39701CF9B46BD25BF"
       "5F0595BBE24655141438E7A100B",
       true},
      {"other message", kRfcKey, " ", std::string(kRfcSignature), false},
      // S + L: equal modulo the group order, but S must be below it.
      {"s not reduced", kRfcKey, "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901554c8c7872aa064e049dbb3013fbf29380d25bf"
       "5f0595bbe24655141438e7a101b",
       false},
      // Key with a torsion component; valid under the cofactored equation only.
      {"mixed-order key", "9158312a9a8d6e3b34c891d6d61444f8b8211c5117ebad15bdb0bd68b07e0245", "mixed 0",
       "79f87886888712924829a9219afd9aa61803d308fd3e1921dd0c6fc9f7b85393d127e797a0234ade9ca81e7ea728367ecd4d3"
       "a093397919eceb3c6cd46919d05",
       false},
      // Small-order key and R are not refused.
      {"identity key and R", kIdentity, "anything", std::string(kIdentity) + std::string(kZero), true},
      {"order-8 key and R", kTorsion, "small 2", std::string(kTorsion) + std::string(kZero), true},
  };
  for (const Case& c : cases) EXPECT_EQ(verifies(c.key, c.message, c.signature), c.valid) << c.name;
}

TEST(Verify, RefusesSignaturesOfTheWrongLength) {
  auto key = verifying_key(kRfcKey);
  ASSERT_TRUE(key);
  auto signature = *from_hex(kRfcSignature);
  signature.pop_back();
  EXPECT_FALSE(verify(*key, "", signature));
  signature.push_back(0x0b);
  signature.push_back(0x00);
  EXPECT_FALSE(verify(*key, "", signature));
}

TEST(VerifyingKey, NamesWhatIsWrongWithTheText) {
  struct Case {
    std::string hex;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {std::string(kRfcKey), ""},
      {"D75A980182B10AB7D54BFED3C964073A0EE172F3DAA62325AF021A68F707511A", ""},
      {"d75a", "malformed public key: d75a"},
      {std::string(kRfcKey) + "00", "malformed public key: " + std::string(kRfcKey) + "00"},
      {std::string(kRfcKey.substr(1)), "malformed public key: " + std::string(kRfcKey.substr(1))},
      {"g" + std::string(kRfcKey.substr(1)), "malformed public key: g" + std::string(kRfcKey.substr(1))},
      {"", "malformed public key: "},
      // y = 2 has no x on the curve.
      {"0200000000000000000000000000000000000000000000000000000000000000",
       "malformed public key: signature error"},
      // y = p - 1 is the point of order two, x = 0; with the sign bit set it has no encoding.
      {"ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", ""},
      {"ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
       "malformed public key: signature error"},
      {"0100000000000000000000000000000000000000000000000000000000000080",
       "malformed public key: signature error"},
      // y = p and y = p + 1 (a second encoding of the identity): y must be below p.
      {"edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
       "malformed public key: signature error"},
      {"eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
       "malformed public key: signature error"},
      {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
       "malformed public key: signature error"},
  };
  for (const Case& c : cases) {
    auto key = verifying_key(c.hex);
    EXPECT_EQ(key ? std::string() : key.error().display(), c.error) << c.hex;
  }
}

TEST(VerifyingKey, AcceptsTheBuiltInKey) {
  auto key = verifying_key(config::kServicePublicKey);
  EXPECT_TRUE(key) << key.error().display();
}

TEST(FromHex, AcceptsEitherCaseAndRefusesTheRest) {
  EXPECT_EQ(from_hex("00fFA1"), (std::vector<std::uint8_t>{0x00, 0xff, 0xa1}));
  EXPECT_EQ(from_hex(""), std::vector<std::uint8_t>{});
  EXPECT_FALSE(from_hex("abc"));
  EXPECT_FALSE(from_hex("0x"));
  EXPECT_FALSE(from_hex(" 0"));
}

}  // namespace
}  // namespace tarn::launcher_proto
