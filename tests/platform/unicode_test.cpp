/*
 * Tests conversions between UTF-8 and UTF-16 that never fail: malformed input is replaced, not
 * refused. lossy_utf8 and utf8_to_utf16 put one replacement character in place of each byte that
 * cannot start or finish a valid character, so a truncated or forbidden sequence yields one
 * replacement per byte. utf16_to_utf8 replaces each unpaired surrogate unit. valid_utf16 reports
 * whether the units convert without any replacement.
 */
#include "platform/unicode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarn::platform {
namespace {

using namespace std::string_literals;

TEST(Unicode, LossyUtf8ReplacesEachByteThatStartsNoCharacter) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xC3", "\xEF\xBF\xBD"},                                      // cut short at the end
      {"\xE2\x82" "a", "\xEF\xBF\xBD\xEF\xBF\xBD" "a"},              // cut short before ASCII
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},      // an encoded surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                      // overlong "/"
  };
  // The bytes are printed on failure because many cases hold raw non-ASCII bytes.
  for (const auto& [bytes, text] : cases) EXPECT_EQ(lossy_utf8(bytes), text) << testing::PrintToString(bytes);
}

TEST(Unicode, Utf16ToUtf8ReplacesEachLoneSurrogate) {
  struct Case {
    std::u16string utf16;
    bool valid;
    std::string utf8;
  };
  const Case cases[] = {
      {u"", true, ""},
      {u"Zo\u00eb \u6570\u636e", true, "Zo\xC3\xAB \xE6\x95\xB0\xE6\x8D\xAE"},
      {u"\U0001F600", true, "\xF0\x9F\x98\x80"},
      {u"\U0010FFFF", true, "\xF4\x8F\xBF\xBF"},
      {u"a"s + char16_t{0xD800}, false, "a\xEF\xBF\xBD"},           // high surrogate at the end
      {std::u16string{0xD83D, u'x'}, false, "\xEF\xBF\xBDx"},         // high surrogate before another unit
      {std::u16string{0xDE00, 0xD83D}, false, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // the pair in the wrong order
      {std::u16string{0xD83D, 0xD83D, 0xDE00}, false, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    EXPECT_EQ(valid_utf16(c.utf16), c.valid);
    EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8);
    // Whatever was text comes back unchanged.
    if (c.valid) {
      EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16);
    }
  }
}

TEST(Unicode, Utf8ToUtf16ReplacesEachByteThatStartsNoCharacter) {
  const std::pair<std::string_view, std::u16string> cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},
      {"\xF0\x9F\x98", u"\uFFFD\uFFFD\uFFFD"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // never a lone surrogate
  };
  for (const auto& [utf8, utf16] : cases) EXPECT_EQ(utf8_to_utf16(utf8), utf16) << testing::PrintToString(utf8);
}

}  // namespace
}  // namespace tarn::platform
