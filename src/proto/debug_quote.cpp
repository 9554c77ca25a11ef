#include "proto/debug_quote.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

#include "proto/text.hpp"

namespace tarn::launcher_proto {
namespace {

// Characters that do not print: separators other than the space, format characters, private use
// and noncharacters. Inclusive ranges, sorted.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 29> kHidden = {{
    {0x00A0, 0x00A0},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x1680, 0x1680},   {0x180E, 0x180E},
    {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},
    {0xE000, 0xF8FF},   {0xFDD0, 0xFDEF},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0xFFFE, 0xFFFF},
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0x1FFFE, 0x1FFFF}, {0x2FFFE, 0x2FFFF}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
}};

bool prints(std::uint32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp >= 0xF0000)
    return false;  // controls; planes 15-16 are private use
  // A linear scan of the ranges, stopping at the first one that holds the code point.
  for (const auto& [first, last] : kHidden) {
    if (cp >= first && cp <= last) return false;
  }
  return true;
}

}  // namespace

void append_debug_quoted(std::string& out, std::string_view text, Nul nul) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    switch (c) {
      case '"':
        out += "\\\"";
        ++i;
        continue;
      case '\\':
        out += "\\\\";
        ++i;
        continue;
      case '\t':
        out += "\\t";
        ++i;
        continue;
      case '\r':
        out += "\\r";
        ++i;
        continue;
      case '\n':
        out += "\\n";
        ++i;
        continue;
      case '\0':
        out += nul == Nul::kShort ? "\\0" : "\\u{0}";
        ++i;
        continue;
      default:
        break;
    }
    std::uint32_t cp = static_cast<unsigned char>(c);
    std::size_t len = 1;
    if (cp >= 0x80) {
      len = decode_utf8(text, i, cp);
      if (len == 0) {
        // Not UTF-8: show the byte itself.
        fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned char>(c));
        ++i;
        continue;
      }
    }
    if (prints(cp)) {
      out.append(text.substr(i, len));
    } else {
      fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", cp);
    }
    i += len;
  }
  out.push_back('"');
}

std::string debug_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_debug_quoted(out, text);
  return out;
}

}  // namespace tarn::launcher_proto
