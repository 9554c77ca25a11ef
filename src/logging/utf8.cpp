/*
 * Decodes one UTF-8 sequence at a time by the form its lead byte gives, and checks a whole string
 * by decoding it sequence after sequence.
 */
#include "logging/utf8.hpp"

namespace tarn::logging::utf8 {

Decoded decode(std::string_view text, std::size_t pos) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};

  // Lead bytes C0, C1 and F5 to FF can only start overlong or out-of-range sequences.
  struct Form {
    std::size_t length;
    unsigned char payload_mask;
    char32_t smallest;  // below this the sequence is overlong
  };
  Form form{};
  if (lead >= 0xc2 && lead <= 0xdf) {
    form = {2, 0x1f, 0x80};
  } else if (lead >= 0xe0 && lead <= 0xef) {
    form = {3, 0x0f, 0x800};
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    form = {4, 0x07, 0x10000};
  } else {
    return {0, 0};
  }
  const std::size_t length = form.length;
  char32_t value = lead & form.payload_mask;
  // Only the lead byte has been read so far; a sequence cut short by the end of the text, such as
  // E2 82, is invalid.
  if (text.size() - pos < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0u) != 0x80u) return {0, 0};
    // Each continuation byte adds six bits: E2 82 AC gives ((0x2 << 6 | 0x2) << 6) | 0x2c =
    // 0x20ac.
    value = (value << 6) | (byte(i) & 0x3fu);
  }
  // E0 80 80 gives 0, below 0x800, so it is overlong; F4 90 80 80 gives 0x110000, which is past
  // the range.
  if (value < form.smallest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return {0, 0};
  return {value, length};
}

bool is_valid(std::string_view text) noexcept {
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decode(text, pos);
    if (d.length == 0) return false;
    pos += d.length;
  }
  return true;
}

}  // namespace tarn::logging::utf8
