/*
 * Tests the update marker. to_json must produce one exact compact form. read_marker reads
 * update_pending from a folder: it accepts the object form or the positional array form with
 * started optional, and refuses anything else with one warning. It stays silent when the file is
 * absent, not UTF-8, or a folder. failed_version reads update_failed, trimmed of Unicode white
 * space, and gives none for empty, blank or invalid content.
 */
#include "selfupdate/marker.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "logging/capture.hpp"
#include "selfupdate/file_steps.hpp"
#include "support/temp_dir.hpp"

namespace tarn::selfupdate {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

TEST(Marker, WritesTheCompactFormExactly) {
  struct Case {
    Marker marker;
    std::string_view json;
  };
  const Case cases[] = {
      {{"0.2.0-abcdef12", "0.1.0-00000000", 1700000000, false},
       R"({"version":"0.2.0-abcdef12","from_version":"0.1.0-00000000","written":1700000000,"started":false})"},
      {{"", "", 0, true}, R"({"version":"","from_version":"","written":0,"started":true})"},
      {{"v", "w", std::numeric_limits<std::uint64_t>::max(), true},
       R"({"version":"v","from_version":"w","written":18446744073709551615,"started":true})"},
      // Only what JSON requires is escaped: no "/", no non-ASCII.
      {{"a\"b\\c\nd\x01/é", "tab\there", 1, false},
       R"({"version":"a\"b\\c\nd\u0001/é","from_version":"tab\there","written":1,"started":false})"},
  };
  // Fields come in the fixed order version, from_version, written, started, with no spaces.
  // written prints in full up to the largest unsigned 64-bit value.
  for (const Case& c : cases) EXPECT_EQ(c.marker.to_json(), c.json);
}

// The marker that a text in `update_pending` reads as, and the records that the reading made.
struct Reading {
  std::optional<Marker> marker;
  std::vector<logging::CapturedRecord> records;
};

// Each call uses a fresh folder and captures only what the one read_marker call logs.
Reading read_text(std::string_view text) {
  TempDir dir;
  write_file(dir / "update_pending", text);
  logging::Capture capture;
  Reading reading{read_marker(dir.path()), {}};
  reading.records = capture.records();
  return reading;
}

TEST(ReadMarker, ReadsWhatItWritesBack) {
  const Marker markers[] = {
      {"0.2.0-abcdef12", "0.1.0-00000000", 1700000000, false},
      {"quote \" backslash \\ line\nend \x1f é \xf0\x9f\x8e\xae", "",
       std::numeric_limits<std::uint64_t>::max(), true},
  };
  for (const Marker& marker : markers) {
    TempDir dir;
    // Round trip: to_json output must read back equal, escaped control characters, non-ASCII text
    // and the largest written value included.
    ASSERT_TRUE(write_atomic(dir / "update_pending", marker.to_json()));
    EXPECT_EQ(read_marker(dir.path()), marker);
  }
}

TEST(ReadMarker, AcceptsEveryFormOfTheRecord) {
  const Marker full{"0.2.0-abcdef12", "0.1.0-00000000", 42, true};
  const Marker not_started{"0.2.0-abcdef12", "0.1.0-00000000", 42, false};
  struct Case {
    std::string_view text;
    Marker marker;
  };
  // Field order is free, white space around tokens is ignored, and unknown fields of any shape are
  // skipped. The array form takes the fields by position. Without started, the marker reads as not
  // started.
  const Case cases[] = {
      {R"({"started":true,"written":42,"from_version":"0.1.0-00000000","version":"0.2.0-abcdef12"})", full},
      {" \t\r\n{ \"version\" : \"0.2.0-abcdef12\" ,\n \"from_version\":\"0.1.0-00000000\", \"written\": 42,"
       " \"started\": true }\r\n ",
       full},
      {R"({"version":"0.2.0-abcdef12","from_version":"0.1.0-00000000","written":42})", not_started},
      {R"({"note":{"a":[1,2,{"b":null}]},"version":"0.2.0-abcdef12","from_version":"0.1.0-00000000",)"
       R"("written":42,"started":true,"extra":-1.5e3})",
       full},
      {R"(["0.2.0-abcdef12","0.1.0-00000000",42,true])", full},
      {R"(["0.2.0-abcdef12","0.1.0-00000000",42])", not_started},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Reading reading = read_text(c.text);
    EXPECT_EQ(reading.marker, c.marker);
    EXPECT_TRUE(reading.records.empty());
  }
}

TEST(ReadMarker, RefusesAnythingElseWithOneWarning) {
  struct Case {
    std::string_view text;
    std::string_view message;  // part of the reader's message, or "" when any refusal will do
  };
  // Refused inputs include wrong top-level types, and arrays of two or five elements. Also refused
  // are a written value that is negative, fractional or above the 64-bit range, a started value
  // that is not a bool, a repeated field, trailing text and an unclosed object.
  const Case cases[] = {
      {"", ""},
      {"not a marker", ""},
      {R"("0.2.0-abcdef12")", "expected struct Marker"},
      {"42", "expected struct Marker"},
      {R"(["0.2.0-abcdef12","0.1.0-00000000"])", "struct Marker with 4 elements"},
      {R"(["0.2.0-abcdef12","0.1.0-00000000",42,true,"more"])", ""},
      {R"({"version":"a","from_version":"b"})", "missing field `written`"},
      {R"({"version":"a","from_version":"b","written":-1})", ""},
      {R"({"version":"a","from_version":"b","written":1.5})", ""},
      {R"({"version":"a","from_version":"b","written":18446744073709551616})", ""},
      {R"({"version":"a","from_version":"b","written":1,"started":"yes"})", ""},
      {R"({"version":"a","version":"a","from_version":"b","written":1})", "duplicate field `version`"},
      {R"({"version":"a","from_version":"b","written":1} x)", "trailing characters"},
      {R"({"version":"a","from_version":"b","written":1,"started":false)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Reading reading = read_text(c.text);
    EXPECT_EQ(reading.marker, std::nullopt);
    ASSERT_EQ(reading.records.size(), 1U);
    const logging::CapturedRecord& record = reading.records[0];
    EXPECT_EQ(record.level, logging::Level::kWarn);
    EXPECT_EQ(record.target, "tarn_launcher::selfupdate");
    EXPECT_EQ(record.message, "unreadable update marker");
    const std::string error = record.field("error").value_or("");
    // An empty expected message matches any error, since find of "" gives 0. Every refusal must
    // still give a line position.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_NE(error.find(" at line "), std::string::npos) << error;
  }
}

TEST(ReadMarker, IsSilentWhenTheFileCannotBeRead) {
  struct Case {
    std::string_view name;
    void (*lay_out)(const fs::path& dir);
  };
  const Case cases[] = {
      {"no file", [](const fs::path&) {}},
      {"not UTF-8",
       [](const fs::path& dir) {
         // The invalid byte sits between raw strings because a raw string literal does not process
         // the \xff escape.
         write_file(dir / "update_pending", R"({"version":"a)"
                                            "\xff"
                                            R"(","from_version":"b","written":1})");
       }},
      {"a folder in its place", [](const fs::path& dir) { fs::create_directories(dir / "update_pending"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.lay_out(dir.path());
    logging::Capture capture;
    // Unlike refused text, these cases produce no warning.
    EXPECT_EQ(read_marker(dir.path()), std::nullopt);
    EXPECT_TRUE(capture.records().empty());
  }
}

TEST(FailedVersion, TrimsUnicodeWhiteSpace) {
  struct Case {
    std::string_view content;
    std::optional<std::string> version;
  };
  // Content that is empty, only white space, or not valid UTF-8 reads as no version.
  const Case cases[] = {
      {"0.2.0-abcdef12", "0.2.0-abcdef12"},
      {"0.2.0-abcdef12\n", "0.2.0-abcdef12"},
      {" \t0.2.0-abcdef12\r\n", "0.2.0-abcdef12"},
      // No-break space, ideographic space, line separator and NEL are white space too.
      {"\u00a0\u30000.2.0 beta\u2028\u0085", "0.2.0 beta"},
      // A neighbour of a white-space character is not one.
      {"\u200b1\u200b", "\u200b1\u200b"},
      {"é", "é"},
      {"", std::nullopt},
      {" \r\n\t \n", std::nullopt},
      {"0.2.0-\xff", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    TempDir dir;
    write_file(dir / "update_failed", c.content);
    logging::Capture capture;
    EXPECT_EQ(failed_version(dir.path()), c.version);
    // None of these contents produce a log record.
    EXPECT_TRUE(capture.records().empty());
  }
}

TEST(FailedVersion, IsNoneWithoutAReadableFile) {
  TempDir dir;
  EXPECT_EQ(failed_version(dir.path()), std::nullopt);
  // A folder named update_failed reads as no version, just like a missing file.
  fs::create_directories(dir / "update_failed");
  EXPECT_EQ(failed_version(dir.path()), std::nullopt);
}

}  // namespace
}  // namespace tarn::selfupdate
