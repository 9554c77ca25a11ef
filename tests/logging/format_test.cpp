/*
 * Checks the one-line text form of a log record and its two parts, append_utc_time and
 * append_value. A line is a UTC time with microseconds, then the level right-aligned in five
 * columns, then the target, a colon and the message. The fields follow as space-separated
 * key=value pairs in the order given, and a newline ends the line. The line helper fills a Record
 * with one fixed time, so each expected line can be written out whole. Text values are quoted and
 * escaped, while display and debug values and messages pass through with only their control
 * characters escaped.
 */
#include "logging/format.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarn::logging {
namespace {

using namespace std::chrono;

// 2024-02-29T23:59:07.000042Z
constexpr auto kLeapDay = sys_days{2024y / February / 29} + 23h + 59min + 7s + 42us;

// Defaults to kLeapDay, whose seconds and microseconds both need zero padding (07 and 000042) and
// whose date exists only in a leap year.
std::string line(Level level, std::string_view target, std::string_view message, std::vector<Field> fields,
                 system_clock::time_point time = kLeapDay) {
  return format_line(
      Record{.time = time, .level = level, .target = target, .message = message, .fields = fields});
}

// The two spaces after the time are the one-letter padding of the four-letter INFO plus the
// separating space.
TEST(LogLine, TimeLevelTargetMessageAndEnd) {
  EXPECT_EQ(line(Level::kInfo, "tarn_launcher", "tarn launcher starting", {}),
            "2024-02-29T23:59:07.000042Z  INFO tarn_launcher: tarn launcher starting\n");
}

TEST(LogLine, LevelsAreFiveCharactersRightAligned) {
  struct Case {
    Level level;
    const char* label;
  };
  // WARN and INFO get one leading space, and ERROR, DEBUG and TRACE fill all five columns.
  for (const Case& c :
       {Case{Level::kError, "ERROR"}, Case{Level::kWarn, " WARN"}, Case{Level::kInfo, " INFO"},
        Case{Level::kDebug, "DEBUG"}, Case{Level::kTrace, "TRACE"}}) {
    EXPECT_EQ(line(c.level, "t", "m", {}), std::string("2024-02-29T23:59:07.000042Z ") + c.label + " t: m\n");
  }
}

TEST(LogLine, TimeIsUtcWithMicrosecondsZeroPadded) {
  struct Case {
    system_clock::time_point time;
    const char* written;
  };
  for (const Case& c : {
           // The epoch prints all zeros. Adding 999999us + 999ns shows that parts below a
           // microsecond are cut rather than rounded into the next second. Adding 120ms shows
           // milliseconds written as 120000 microseconds.
           Case{sys_days{1970y / January / 1}, "1970-01-01T00:00:00.000000Z"},
           Case{sys_days{2031y / December / 31} + 1h + 2min + 3s + 999999us + 999ns,
                "2031-12-31T01:02:03.999999Z"},
           Case{sys_days{2024y / March / 1} + 120ms, "2024-03-01T00:00:00.120000Z"},
       }) {
    std::string out;
    append_utc_time(out, c.time);
    EXPECT_EQ(out, c.written);
  }
}

// Each kind renders differently. display writes the path's backslashes as they are, and text
// quotes its value. number copes with unsigned values, negative values and UINT64_MAX without
// overflow, flag prints true or false, and debug writes its string with the inner quotes left
// unescaped.
TEST(LogLine, FieldsInDeclarationOrderByKind) {
  const std::filesystem::path path = "C:\\Users\\Ann\\AppData\\Local\\tarn\\builds";
  EXPECT_EQ(
      line(Level::kWarn, "tarn_launcher::install", "download failed; retrying",
           {display("path", path), text("version", "1.2.0-0a1b2c3d"), number("attempt", std::uint32_t{2}),
            number("status", -1), flag("started", false), debug("job", "BuildAnnounced(\"b-7\")"),
            display("error", std::string("writing x: disk full")), flag("ok", true),
            number("size", UINT64_MAX)}),
      "2024-02-29T23:59:07.000042Z  WARN tarn_launcher::install: download failed; retrying"
      " path=C:\\Users\\Ann\\AppData\\Local\\tarn\\builds version=\"1.2.0-0a1b2c3d\" attempt=2 status=-1"
      " started=false job=BuildAnnounced(\"b-7\") error=writing x: disk full ok=true"
      " size=18446744073709551615\n");
}

// The same string differs only by field kind: text doubles each backslash inside quotes, and
// display leaves it single and unquoted.
TEST(LogLine, DisplayTextIsWrittenUnchangedButTextValueEscaped) {
  const std::string chain = "running the launcher window: C:\\tarn\\launcher: access denied";
  EXPECT_EQ(
      line(Level::kError, "tarn_launcher", "launcher failed", {text("error", chain), display("raw", chain)}),
      "2024-02-29T23:59:07.000042Z ERROR tarn_launcher: launcher failed"
      " error=\"running the launcher window: C:\\\\tarn\\\\launcher: access denied\""
      " raw=running the launcher window: C:\\tarn\\launcher: access denied\n");
}

TEST(LogLine, TextValuesAreQuotedWithEscapesForWhatDoesNotPrint) {
  struct Case {
    std::string value;
    const char* written;
  };
  const std::vector<Case> cases{
      {"", R"("")"},
      {R"(say "hi" \o/)", R"("say \"hi\" \\o/")"},
      {"a\tb\rc\nd", R"("a\tb\rc\nd")"},
      {std::string("nul\0!", 5), R"("nul\u{0}!")"},
      {"\x01\x1b[31m\x7f", R"("\u{1}\u{1b}[31m\u{7f}")"},
      {"next\xc2\x85line", R"("next\u{85}line")"},                          // C1 control
      {"\xc2\xa0\xe2\x80\x8b\xe2\x80\xae", R"("\u{a0}\u{200b}\u{202e}")"},  // NBSP, zero width, RTL override
      {"Grüße, 日本, 🎮", "\"Grüße, 日本, 🎮\""},
  };
  for (const Case& c : cases) {
    std::string out;
    append_value(out, text("v", c.value));
    EXPECT_EQ(out, c.written);
  }
}

// Text from outside (a service's error message, an event's text) cannot forge a record: control
// characters in messages, display texts and debug forms are escaped; everything else, backslashes
// included, is written as before.
TEST(LogLine, ControlCharactersInDisplayTextsAndMessagesAreEscaped) {
  struct Case {
    std::string value;
    const char* written;
  };
  // In the forged case the newline becomes backslash-n, so the fake timestamp stays on the first
  // line. The last case mixes accented letters, other non-control code points and invalid bytes
  // (\xff and a lone \xc2), and all of it passes through unchanged.
  const std::vector<Case> cases{
      {"server error 503 maintenance: back soon", "server error 503 maintenance: back soon"},
      {"C:\\tarn\\new\\t.pak", "C:\\tarn\\new\\t.pak"},
      {"oops\n2024-02-29T23:59:07.000042Z ERROR tarn_launcher: forged",
       "oops\\n2024-02-29T23:59:07.000042Z ERROR tarn_launcher: forged"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("nul\0\x01\x1b[31m\x7f", 11), "nul\\u{0}\\u{1}\\u{1b}[31m\\u{7f}"},
      {"next\xc2\x85line \xc2\x9f", "next\\u{85}line \\u{9f}"},  // C1 controls
      {"Gr\xc3\xbc\xc3\x9f\xc3\xa9 \xc2\xb0 \xc2\xa0 \xe2\x80\xa8 \xff\xc2",
       "Gr\xc3\xbc\xc3\x9f\xc3\xa9 \xc2\xb0 \xc2\xa0 \xe2\x80\xa8 \xff\xc2"},
  };
  for (const Case& c : cases) {
    // display and debug must give the same output for every case, and the message position is then
    // checked against the same expectation.
    for (const Field& f : {display("v", c.value), debug("v", c.value)}) {
      std::string out;
      append_value(out, f);
      EXPECT_EQ(out, c.written) << c.written;
    }
    EXPECT_EQ(line(Level::kWarn, "t", c.value, {}),
              std::string("2024-02-29T23:59:07.000042Z  WARN t: ") + c.written + "\n");
  }
}

}  // namespace
}  // namespace tarn::logging
