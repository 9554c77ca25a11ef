// Finding the bytes of a JSON string that need attention, shared by the reader and the writer.
#ifndef TARN_PROTO_JSON_PLAIN_RUN_HPP_
#define TARN_PROTO_JSON_PLAIN_RUN_HPP_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tarn::json::detail {

// The end of the run of string bytes from `i` that need no attention: the first '"', '\\' or
// control byte, or the end of the text. Eight bytes at a time while they last.
inline std::size_t plain_run_end(std::string_view text, std::size_t i) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  if constexpr (std::endian::native == std::endian::little) {
    while (text.size() - i >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, 8);
      // High bit set in each byte that is zero after the xor, or below 0x20; a borrow can only mark
      // bytes above the first true one, so the lowest mark is exact.
      const std::uint64_t quote = word ^ (kOnes * '"');
      const std::uint64_t backslash = word ^ (kOnes * '\\');
      const std::uint64_t marks = (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                                   ((word - kOnes * 0x20) & ~word)) &
                                  kHighs;
      if (marks != 0) return i + static_cast<std::size_t>(std::countr_zero(marks) / 8);
      i += 8;
    }
  }
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\' || c < 0x20) break;
    ++i;
  }
  return i;
}

}  // namespace tarn::json::detail

#endif  // TARN_PROTO_JSON_PLAIN_RUN_HPP_
