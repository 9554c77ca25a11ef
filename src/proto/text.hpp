// Small text checks shared by the readers of environment values, files and JSON.
#ifndef TARN_PROTO_TEXT_HPP_
#define TARN_PROTO_TEXT_HPP_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarn::launcher_proto {

// Decodes the UTF-8 character that starts at `text[index]` into `code_point` and returns its length
// in bytes, or 0 when no well-formed character starts there.
[[nodiscard]] std::size_t decode_utf8(std::string_view text, std::size_t index, std::uint32_t& code_point);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
[[nodiscard]] bool valid_utf8(std::string_view text);

// `text` without the Unicode white space (the White_Space property: tab to carriage return, space,
// U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) at both ends.
// Expects UTF-8; bytes that are not are kept.
[[nodiscard]] std::string_view trim_whitespace(std::string_view text);

// A path as UTF-8 text for messages and log records. Unlike path::string(), it never throws on
// Windows for a name outside the system code page.
[[nodiscard]] std::string path_text(const std::filesystem::path& path);

}  // namespace tarn::launcher_proto

#endif  // TARN_PROTO_TEXT_HPP_
