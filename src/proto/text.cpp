/*
 * Strips Unicode white space from both ends of UTF-8 text. It decodes one character at a time with
 * decode_utf8 from the front, then from the back, and stops each side at the first character that
 * is not white space or cannot be decoded. The result is a view into the input.
 */
#include "proto/text.hpp"

namespace tarn::launcher_proto {
namespace {

bool is_whitespace(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

}  // namespace

std::string_view trim_whitespace(std::string_view text) {
  std::uint32_t cp = 0;
  while (!text.empty()) {
    const std::size_t length = decode_utf8(text, 0, cp);
    if (length == 0 || !is_whitespace(cp)) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    // Back up to the start of the last character (at most three continuation bytes).
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    const std::size_t length = decode_utf8(text, start, cp);
    // The decoded character must end exactly at the last byte, so a truncated sequence or stray
    // continuation byte stops the trim and is kept.
    if (length != text.size() - start || !is_whitespace(cp)) break;
    text.remove_suffix(length);
  }
  return text;
}

}  // namespace tarn::launcher_proto
