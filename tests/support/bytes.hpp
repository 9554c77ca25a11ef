// Test content.
#ifndef TARN_TESTS_SUPPORT_BYTES_HPP_
#define TARN_TESTS_SUPPORT_BYTES_HPP_

#include <cstddef>
#include <string>

namespace tarn::test {

// `size` bytes that differ from position to position, so a lost, repeated or shifted piece of
// a transfer shows.
[[nodiscard]] std::string pattern(std::size_t size);

}  // namespace tarn::test

#endif  // TARN_TESTS_SUPPORT_BYTES_HPP_
