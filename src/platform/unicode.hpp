// UTF-8 and UTF-16 by hand, the same on every system, for the text that names and environment
// values become. What is not text becomes U+FFFD wherever text is made of it.
#ifndef TARN_PLATFORM_UNICODE_HPP_
#define TARN_PLATFORM_UNICODE_HPP_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn::platform {

// Decodes the UTF-8 character that starts at `text[index]` into `code_point` and returns its length
// in bytes, or 0 when no well-formed character starts there.
[[nodiscard]] std::size_t decode_utf8(std::string_view text, std::size_t index, std::uint32_t& code_point);

// Appends the UTF-8 form of the code point `cp` (at most U+10FFFF, no surrogate) to `out`.
void append_utf8(std::string& out, std::uint32_t cp);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
[[nodiscard]] bool valid_utf8(std::string_view text);

// `bytes` with each byte that starts no UTF-8 character replaced by U+FFFD.
[[nodiscard]] std::string lossy_utf8(std::string_view bytes);

// No surrogate without its partner.
[[nodiscard]] bool valid_utf16(std::u16string_view text);

// `text` as UTF-8; each surrogate without its partner becomes U+FFFD.
[[nodiscard]] std::string utf16_to_utf8(std::u16string_view text);

// `text` as UTF-16; each byte that starts no UTF-8 character becomes U+FFFD.
[[nodiscard]] std::u16string utf8_to_utf16(std::string_view text);

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_UNICODE_HPP_
