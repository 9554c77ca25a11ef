/*
 * Table-driven checks of three text helpers. valid_utf8 is run on well-formed and malformed byte
 * sequences. trim_whitespace is run on ASCII and multi-byte Unicode white space. debug_quoted is
 * checked for how it escapes quotes, control characters, invisible code points and invalid bytes.
 * When a check fails, the input is printed through debug_quoted so that raw bytes stay readable.
 */
#include "proto/text.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "proto/debug_quote.hpp"

namespace tarn::launcher_proto {
namespace {

TEST(Text, Utf8Validity) {
  const std::pair<std::string_view, bool> cases[] = {
      {"", true},
      {"plain", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", true},
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\x80", false},              // stray continuation
      {"\xFF", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(valid_utf8(text), valid) << debug_quoted(text);
}

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  1.0-abc \r\n", "1.0-abc"},
      {"\xC2\xA0\xE3\x80\x80v\xE2\x80\xA8\xC2\x85", "v"},
      {"\xE2\x80\x8Bv\xE2\x80\x8B", "\xE2\x80\x8Bv\xE2\x80\x8B"},  // zero-width space is not white space
      {"a b", "a b"},
      {"\xFF ", "\xFF"},
      {" \xA0", "\xA0"},  // a lone continuation byte is no no-break space
  };
  // Bytes that are not valid UTF-8 are kept, never dropped. Only complete white-space characters
  // at either end are stripped, so a trailing space after an invalid byte still goes.
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim_whitespace(text), trimmed) << debug_quoted(text);
}

TEST(Text, DebugQuoted) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", R"("")"},
      {"it's \"x\" \\ /", R"("it's \"x\" \\ /")"},
      {std::string_view("\t\r\n\0", 4), R"("\t\r\n\0")"},
      {"\x01\x1b\x7f", R"("\u{1}\u{1b}\u{7f}")"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
      {"\xC2\x85\xC2\xA0\xC2\xAD\xE2\x80\x8B\xE2\x80\xAE\xEF\xBB\xBF\xEE\x80\x80",
       R"("\u{85}\u{a0}\u{ad}\u{200b}\u{202e}\u{feff}\u{e000}")"},
      {"a\xFF", R"("a\xff")"},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(debug_quoted(text), quoted);
}

}  // namespace
}  // namespace tarn::launcher_proto
