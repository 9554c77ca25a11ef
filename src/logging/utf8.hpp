// UTF-8 decoding shared by the escaper and the filter reader.
#ifndef TARN_LOGGING_UTF8_HPP_
#define TARN_LOGGING_UTF8_HPP_

#include <cstddef>
#include <string_view>

namespace tarn::logging::utf8 {

struct Decoded {
  char32_t code_point;  // meaningful only when `length` > 0
  std::size_t length;   // bytes taken; 0 when the bytes at the position are no valid sequence
};

// Decodes the sequence starting at `text[pos]`, which must exist. Refuses overlong forms,
// surrogates and values past U+10FFFF.
[[nodiscard]] Decoded decode(std::string_view text, std::size_t pos) noexcept;

[[nodiscard]] bool is_valid(std::string_view text) noexcept;

}  // namespace tarn::logging::utf8

#endif  // TARN_LOGGING_UTF8_HPP_
