/*
 * Checks sha256_hex against three fixed digests, the empty input and a million-byte input among
 * them, and checks that a Sha256 fed in pieces gives the one-shot digest and starts over after
 * finish_hex.
 */
#include "proto/sha256.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarn::launcher_proto {
namespace {

TEST(Sha256, KnownDigests) {
  struct Case {
    std::string input;
    std::string hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // On failure the input size is printed, not the input, so the million-byte case does not flood
  // the output.
  for (const Case& c : cases) EXPECT_EQ(sha256_hex(c.input), c.hex) << c.input.size();
}

TEST(Sha256, IncrementalEqualsWholeAndResets) {
  Sha256 h;
  h.update("a");
  h.update("bc");
  EXPECT_EQ(h.finish_hex(), sha256_hex("abc"));
  // This only matches the digest of "abc" alone if finish_hex reset the state.
  h.update("abc");
  EXPECT_EQ(h.finish_hex(), sha256_hex("abc"));
}

}  // namespace
}  // namespace tarn::launcher_proto
