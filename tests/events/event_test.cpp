/*
 * Tests read_event, which turns one JSON text into the Event variant named by its "event" key, and
 * debug_form, which prints an Event for the log. Both read tests are driven by tables, and each
 * row runs under SCOPED_TRACE so that a failure names its input. Accepted inputs must compare
 * equal to the expected Event. Refused inputs must produce exactly the expected display() text,
 * which ends with a line and column for errors found while the object itself is read.
 */
#include "events/event.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarn::events {
namespace {

// One input text and the Event it must produce; operator== compares both the variant and its
// field.
struct Accepted {
  std::string text;
  Event event;
};

TEST(ReadEvent, AcceptsEachVariantWithKeysInAnyOrder) {
  const Accepted cases[] = {
      {R"({"event":"update_available","build_id":"b-7"})", UpdateAvailable{"b-7"}},
      {R"({"build_id":"b-7","event":"update_available","extra":null})", UpdateAvailable{"b-7"}},
      {R"({"event":"maintenance_started","note":{"any":[1,-2,2.5,null,true,"x"]}})", MaintenanceStarted{}},
      {R"({"event":"maintenance_over"})", MaintenanceOver{}},
      {" \t\r\n{\"event\":\"launcher_update\",\"version\":\"\"}\n \t", LauncherUpdate{""}},
      {R"({"ev\u0065nt":"launcher_update","version":"1.2-\"q\"\\\u00e9"})",
       LauncherUpdate{"1.2-\"q\"\\\xC3\xA9"}},
      // Another variant's field is ignored whatever its value.
      {R"({"event":"maintenance_over","build_id":5,"version":[]})", MaintenanceOver{}},
      {R"({"event":"update_available","build_id":"x","version":5})", UpdateAvailable{"x"}},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.text);
    auto event = read_event(c.text);
    // An ASSERT ends the whole test at the first text that fails to read, before *event would be
    // used on an error.
    ASSERT_TRUE(event.has_value()) << event.error().display();
    EXPECT_EQ(*event, c.event);
  }
}

// One input text and the exact string its error's display() must return.
struct Refused {
  std::string text;
  std::string display;
};

// The accepted tag names, in the order the unknown-variant message lists them; both unknown-tag
// rows splice this in.
constexpr std::string_view kTagList =
    "one of `update_available`, `maintenance_started`, `maintenance_over`, `launcher_update`";

TEST(ReadEvent, RefusalsCarryTheReadersTextAndPosition) {
  // Columns are 1-based and point at the last character read. For `{"event":"Update_available"`
  // the closing quote of the tag is the 27th character, so the position is column 27. Empty input
  // and the array form report column 0. Errors in a variant's own field carry no position, and
  // they are reported before any trailing text is looked at.
  const Refused cases[] = {
      {R"({"event":"Update_available","build_id":"x"})",
       "unknown variant `Update_available`, expected " + std::string(kTagList) + " at line 1 column 27"},
      {"{\n  \"event\": \"nope\"\n}",
       "unknown variant `nope`, expected " + std::string(kTagList) + " at line 2 column 17"},
      {R"({"build_id":"b"})", "missing field `event` at line 1 column 16"},
      {R"({"event":"maintenance_over","event":"maintenance_over"})",
       "duplicate field `event` at line 1 column 35"},
      {R"({"event":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 10"},
      {R"({"event":null})", "invalid type: null, expected variant identifier at line 1 column 13"},
      {R"("maintenance_over")",
       R"(invalid type: string "maintenance_over", expected internally tagged enum Event at line 1 column 18)"},
      {"null", "invalid type: null, expected internally tagged enum Event at line 1 column 4"},
      {"true", "invalid type: boolean `true`, expected internally tagged enum Event at line 1 column 4"},
      {"12", "invalid type: integer `12`, expected internally tagged enum Event at line 1 column 2"},
      // The array form is not accepted.
      {R"(["update_available","b-1"])",
       "invalid type: sequence, expected internally tagged enum Event at line 1 column 0"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"event":"maintenance_started"} x)", "trailing characters at line 1 column 33"},
      {R"({"event":"maintenance_over",})", "trailing comma at line 1 column 29"},
      {R"({"event":"maintenance_started","x":tru})", "expected ident at line 1 column 39"},
      // The variant's field: no position.
      {R"({"event":"update_available"})", "missing field `build_id`"},
      {R"({"event":"launcher_update","build_id":"1"})", "missing field `version`"},
      {R"({"event":"launcher_update","version":7})", "invalid type: integer `7`, expected a string"},
      {R"({"version":null,"event":"launcher_update"})", "invalid type: null, expected a string"},
      {R"({"event":"launcher_update","version":"1","version":"2"})", "duplicate field `version`"},
      {R"({"build_id":{},"build_id":"x","event":"update_available"})",
       "invalid type: map, expected a string"},
      // The field is judged before what follows the object.
      {R"({"event":"update_available"} x)", "missing field `build_id`"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.text);
    auto event = read_event(c.text);
    // Checked first, so that error() is only called on a refusal.
    ASSERT_FALSE(event.has_value());
    EXPECT_EQ(event.error().display(), c.display);
  }
}

// Variants without fields print as their bare name. Variants with a string field print the field
// in braces, with a newline, a quote and a backslash escaped as \n, \" and \\.
TEST(EventDebugForm, NamesTheVariantAndQuotesItsText) {
  EXPECT_EQ(debug_form(MaintenanceStarted{}), "MaintenanceStarted");
  EXPECT_EQ(debug_form(MaintenanceOver{}), "MaintenanceOver");
  EXPECT_EQ(debug_form(UpdateAvailable{"b-2"}), R"(UpdateAvailable { build_id: "b-2" })");
  EXPECT_EQ(debug_form(LauncherUpdate{"1.0\n\"x\"\\"}), R"(LauncherUpdate { version: "1.0\n\"x\"\\" })");
}

}  // namespace
}  // namespace tarn::events
