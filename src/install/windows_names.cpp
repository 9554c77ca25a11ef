/*
 * Pure rules for Windows file names. windows_refuses_name spots parts that Windows cannot hold,
 * and windows_path_key folds a path into a key under which Windows sees two names as one. The key
 * maps each decoded UTF-8 character through simple_upper, which is written as ranges and
 * arithmetic over a few blocks, with alternating_upper covering blocks where upper and lower case
 * alternate.
 */
#include "install/windows_names.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/unicode.hpp"

namespace tarn::install {
namespace {

constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
constexpr std::array<std::string_view, 2> kNumberedDevices = {"COM", "LPT"};

char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

bool is_device_name(std::string_view part) {
  // The stem ends at the first ".", so "con.txt" and "Com1.tar.gz" are tested as "con" and "Com1".
  // A part with no "." is its own stem.
  const std::string_view stem = part.substr(0, part.find('.'));
  if (std::ranges::any_of(kDevices, [&](std::string_view d) { return equal_ignoring_ascii_case(stem, d); })) {
    return true;
  }
  // Only COM or LPT followed by one digit from 1 to 9 matches, so "COM0" and "LPT10" pass.
  return stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9' &&
         std::ranges::any_of(kNumberedDevices,
                             [&](std::string_view d) { return equal_ignoring_ascii_case(stem.substr(0, 3), d); });
}

// In blocks where upper and lower case alternate, the upper case of `cp` when `cp` is the lower
// case of its pair; `upper_even` tells which of the two comes first.
std::uint32_t alternating_upper(std::uint32_t cp, bool upper_even) {
  const bool is_even = cp % 2 == 0;
  // With upper_even true, U+0100 stays and U+0101 becomes U+0100. With it false, U+013A becomes
  // U+0139.
  return is_even == upper_even ? cp : cp - 1;
}

// The simple upper case mapping of the blocks named in the header.
std::uint32_t simple_upper(std::uint32_t cp) {
  if (cp < 0x80) return cp >= 'a' && cp <= 'z' ? cp - 0x20 : cp;
  if (cp < 0x100) {
    if (cp == 0xB5) return 0x39C;  // micro sign: Greek capital mu
    if (cp == 0xFF) return 0x178;
    // Latin-1 lower-case letters sit 0x20 above their capitals. U+00F7 is a sign, not a letter,
    // and is skipped.
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
    return cp;
  }
  if (cp < 0x180) {
    if (cp == 0x131) return 'I';  // dotless i
    if (cp == 0x17F) return 'S';  // long s
    // These three are kept as they are. From U+0139 to U+0148 and from U+0179 to U+017E the
    // capital is the odd code point of each pair, and elsewhere in the block it is the even one.
    if (cp == 0x130 || cp == 0x138 || cp == 0x149) return cp;
    if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) return alternating_upper(cp, false);
    if (cp == 0x178) return cp;
    return alternating_upper(cp, true);
  }
  if (cp >= 0x370 && cp < 0x400) {
    if (cp == 0x3AC) return 0x386;
    if (cp >= 0x3AD && cp <= 0x3AF) return cp - 0x25;
    if (cp == 0x3C2) return 0x3A3;  // final sigma
    // U+03C2 is handled above, so the rest of this range maps 0x20 down, for example U+03B1 to
    // U+0391.
    if (cp >= 0x3B1 && cp <= 0x3CB) return cp - 0x20;
    if (cp == 0x3CC) return 0x38C;
    if (cp == 0x3CD || cp == 0x3CE) return cp - 0x3F;
    if (cp >= 0x3D8 && cp <= 0x3EF) return alternating_upper(cp, true);
    return cp;
  }
  if (cp >= 0x400 && cp < 0x500) {
    if (cp >= 0x430 && cp <= 0x44F) return cp - 0x20;
    // For example U+0451 becomes U+0401.
    if (cp >= 0x450 && cp <= 0x45F) return cp - 0x50;
    if ((cp >= 0x460 && cp <= 0x481) || (cp >= 0x48A && cp <= 0x4BF) || cp >= 0x4D0) {
      return alternating_upper(cp, true);
    }
    if (cp >= 0x4C1 && cp <= 0x4CE) return alternating_upper(cp, false);
    if (cp == 0x4CF) return 0x4C0;
    return cp;
  }
  // U+1E96 to U+1E9F are kept, and the rest of the block alternates with the capital on the even
  // code point.
  if (cp >= 0x1E00 && cp <= 0x1EFF && !(cp >= 0x1E96 && cp <= 0x1E9F)) return alternating_upper(cp, true);
  if (cp >= 0xFF41 && cp <= 0xFF5A) return cp - 0x20;  // full-width Latin letters
  return cp;
}

}  // namespace

bool windows_refuses_name(std::string_view part) {
  if (!part.empty() && (part.back() == '.' || part.back() == ' ')) return true;
  // Bytes from 0x80 upward never fall in 0x01 to 0x1F, whether char is signed or not, so multibyte
  // UTF-8 characters pass.
  const bool bad_character = std::ranges::any_of(part, [](char c) {
    return (c >= 0x01 && c <= 0x1F) || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*';
  });
  return bad_character || is_device_name(part);
}

std::string windows_path_key(std::string_view path) {
  std::string key;
  key.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    std::uint32_t cp = 0;
    const std::size_t length = platform::decode_utf8(path, i, cp);
    // A byte that does not begin valid UTF-8 is copied alone, and the scan resumes at the next
    // byte.
    if (length == 0) {
      key.push_back(path[i++]);
      continue;
    }
    // For example, "ä.txt" and "Ä.TXT" both give the key "Ä.TXT".
    const std::uint32_t upper = simple_upper(cp);
    if (upper == cp) {
      // Unchanged characters keep their original bytes instead of being encoded again.
      key.append(path.substr(i, length));
    } else {
      platform::append_utf8(key, upper);
    }
    i += length;
  }
  return key;
}

}  // namespace tarn::install
