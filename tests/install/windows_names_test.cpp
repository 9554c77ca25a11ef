#include "install/windows_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "proto/debug_quote.hpp"

namespace tarn::install {
namespace {

using launcher_proto::debug_quoted;
using namespace std::string_literals;

TEST(WindowsNames, RefusesDevicesTrailingDotsAndBlanksAndReservedCharacters) {
  const std::pair<std::string, bool> cases[] = {
      {"game.exe", false},
      {"CON", true},
      {"con", true},
      {"cOn.txt", true},
      {"nul.tar.gz", true},
      {"AUX", true},
      {"prn.", true},
      {"COM1", true},
      {"com9.log", true},
      {"LPT5", true},
      {"COM0", false},
      {"COM10", false},
      {"LPT", false},
      {"CONSOLE", false},
      {"xcon", false},
      {".con", false},  // the stem is empty
      {"a.", true},
      {"a ", true},
      {"...", true},
      {" a", false},
      {"a.b c", false},
      {"a<b", true},
      {"a>b", true},
      {"a\"b", true},
      {"a|b", true},
      {"a?b", true},
      {"a*b", true},
      {"a\x01" "b", true},
      {"a\x1F" "b", true},
      {"a\x7F" "b", false},
      {"caf\xC3\xA9", false},
      {"\xE3\x80\x80", false},  // ideographic space is no ASCII blank
  };
  for (const auto& [part, refused] : cases) EXPECT_EQ(windows_refuses_name(part), refused) << debug_quoted(part);
}

TEST(WindowsNames, PathKeysMatchWhereWindowsIgnoresLetterCase) {
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      {"Data/Level.PAK", "data/level.pak", true},
      {"a", "b", false},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", true},          // Latin-1: été, ÉTÉ
      {"\xC3\xBF", "\xC5\xB8", true},                            // ÿ, Ÿ
      {"\xC2\xB5", "\xCE\x9C", true},                            // micro sign, capital mu
      {"\xC3\x9F", "SS", false},                                 // ß has no simple upper case
      {"\xC4\x81\xC4\xBA\xC5\xBE", "\xC4\x80\xC4\xB9\xC5\xBD", true},  // āĺž, ĀĹŽ: both parities
      {"\xC3\xB7", "\xC3\x97", false},                           // ÷ and × are no pair
      {"\xCF\x83\xCF\x82", "\xCE\xA3\xCE\xA3", true},            // σς, ΣΣ
      {"\xCE\xAC\xCF\x8E", "\xCE\x86\xCE\x8F", true},            // άώ, ΆΏ
      {"\xD0\xB4\xD1\x91\xD1\xA1", "\xD0\x94\xD0\x81\xD1\xA0", true},  // дёѡ, ДЁѠ
      {"\xD3\x82\xD3\x8F", "\xD3\x81\xD3\x80", true},            // ӂӏ, ӁӀ
      {"\xE1\xBA\xA1", "\xE1\xBA\xA0", true},                    // ạ, Ạ
      {"\xEF\xBD\x81", "\xEF\xBC\xA1", true},                    // full-width a, A
      {"\xEF\xBD\x81", "A", false},
      {"\xE6\x95\xB0", "\xE6\x95\xB0", true},
      {"a\xFF", "A\xFF", true},   // bytes that are not UTF-8 are kept
      {"a\xFF", "a\xFE", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windows_path_key(c.a) == windows_path_key(c.b), c.same) << debug_quoted(c.a) << " " << debug_quoted(c.b);
  }
}

}  // namespace
}  // namespace tarn::install
