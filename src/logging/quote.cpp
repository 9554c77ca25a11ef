#include "logging/quote.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "logging/utf8.hpp"

namespace tarn::logging {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// Characters above U+009F that do not print: separators other than the space, invisible
// formatting characters (bidirectional overrides among them, which could disguise a line),
// private-use characters and non-characters. Unassigned code points are left alone.
constexpr std::array kNonPrinting{
    Range{0x00a0, 0x00a0},   Range{0x00ad, 0x00ad},    Range{0x0600, 0x0605},   Range{0x061c, 0x061c},
    Range{0x06dd, 0x06dd},   Range{0x070f, 0x070f},    Range{0x0890, 0x0891},   Range{0x08e2, 0x08e2},
    Range{0x1680, 0x1680},   Range{0x180e, 0x180e},    Range{0x2000, 0x200f},   Range{0x2028, 0x202f},
    Range{0x205f, 0x206f},   Range{0x3000, 0x3000},    Range{0xe000, 0xf8ff},   Range{0xfdd0, 0xfdef},
    Range{0xfeff, 0xfeff},   Range{0xfff9, 0xfffb},    Range{0x110bd, 0x110bd}, Range{0x110cd, 0x110cd},
    Range{0x13430, 0x1343f}, Range{0x1bca0, 0x1bca3},  Range{0x1d173, 0x1d17a}, Range{0xe0001, 0xe0001},
    Range{0xe0020, 0xe007f}, Range{0xf0000, 0x10ffff},
};

// prints() looks only at the one range just before the code point, so the ranges must also not
// overlap.
static_assert(std::ranges::is_sorted(kNonPrinting, {}, &Range::first));

bool prints(char32_t c) {
  // C0 controls, DEL and the C1 controls do not print; everything else below U+00A0 is printable
  // ASCII.
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return false;
  if (c < 0xa0) return true;
  if ((c & 0xfffe) == 0xfffe) return false;  // U+FFFE and U+FFFF in every plane
  // upper_bound finds the first range starting after c, and c does not print only if the range
  // before it reaches c: for U+200B the range before is 2000–200f, so it does not print; for
  // U+00E9 it is 00ad–00ad, and 0xe9 > 0xad, so it prints.
  const auto it = std::ranges::upper_bound(kNonPrinting, c, {}, &Range::first);
  return it == kNonPrinting.begin() || c > std::prev(it)->last;
}

void append_code_point_escape(std::string& out, char32_t c) {
  std::array<char, 8> hex{};
  const auto end = std::to_chars(hex.data(), hex.data() + hex.size(), static_cast<std::uint32_t>(c), 16).ptr;
  out += "\\u{";
  out.append(hex.data(), end);
  out.push_back('}');
}

// Plain ASCII that needs no escape; taken in runs.
bool plain_ascii(unsigned char c) {
  return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
}

}  // namespace

void append_quoted(std::string& out, std::string_view value) {
  // Enough for the case with no escapes plus the two quotes; escapes grow the string past this.
  out.reserve(out.size() + value.size() + 2);
  out.push_back('"');
  std::size_t pos = 0;
  while (pos < value.size()) {
    std::size_t run = pos;
    while (run < value.size() && plain_ascii(static_cast<unsigned char>(value[run]))) ++run;
    out.append(value, pos, run - pos);
    pos = run;
    if (pos == value.size()) break;

    switch (value[pos]) {
      case '"':
        out += "\\\"";
        ++pos;
        continue;
      case '\\':
        out += "\\\\";
        ++pos;
        continue;
      case '\t':
        out += "\\t";
        ++pos;
        continue;
      case '\r':
        out += "\\r";
        ++pos;
        continue;
      case '\n':
        out += "\\n";
        ++pos;
        continue;
      case '\0':
        out += "\\0";
        ++pos;
        continue;
      default:
        break;
    }
    const utf8::Decoded d = utf8::decode(value, pos);
    if (d.length == 0) {
      out += "\xef\xbf\xbd";  // U+FFFD
      // Only the lead byte is skipped and each byte after it is looked at again, so one broken
      // multi-byte sequence may give several replacement characters.
      ++pos;
    } else if (prints(d.code_point)) {
      out.append(value, pos, d.length);
      pos += d.length;
    } else {
      append_code_point_escape(out, d.code_point);
      pos += d.length;
    }
  }
  out.push_back('"');
}

std::string quote(std::string_view value) {
  std::string out;
  append_quoted(out, value);
  return out;
}

}  // namespace tarn::logging
