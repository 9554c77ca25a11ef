// Small text checks shared by the readers of environment values, files and JSON.
#ifndef TARN_PROTO_TEXT_HPP_
#define TARN_PROTO_TEXT_HPP_

#include <string_view>

#include "platform/unicode.hpp"

namespace tarn::launcher_proto {

using platform::decode_utf8;
using platform::valid_utf8;

// `text` without the Unicode white space (the White_Space property: tab to carriage return, space,
// U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) at both ends.
// Expects UTF-8; bytes that are not are kept.
[[nodiscard]] std::string_view trim_whitespace(std::string_view text);

}  // namespace tarn::launcher_proto

#endif  // TARN_PROTO_TEXT_HPP_
