/*
 * Tests the two text forms of ServiceError and its conversion from an http::Error. display() gives
 * the message shown to users, prefixed by the kind of failure. debug() gives a structured form
 * that quotes and escapes the strings, as the row with a line break shows. from() chooses Bad when
 * the client's error came from decoding the body and Unreachable otherwise.
 */
#include "service/service_error.hpp"

#include <gtest/gtest.h>

namespace tarn::service {
namespace {

TEST(ServiceError, DisplayAndDebugForms) {
  const struct {
    ServiceError error;
    const char* display;
    const char* debug;
  } cases[] = {
      {{ServiceError::Unreachable{"Could not connect"}},
       "cannot reach the server: Could not connect",
       R"(Unreachable("Could not connect"))"},
      {{ServiceError::Service{404, "no_build", "nothing \"yet\""}},
       "server error 404 no_build: nothing \"yet\"",
       R"(Service { status: 404, code: "no_build", message: "nothing \"yet\"" })"},
      {{ServiceError::Service{500, "http_500", ""}},
       "server error 500 http_500: ",
       R"(Service { status: 500, code: "http_500", message: "" })"},
      {{ServiceError::Bad{"/api/v1/launcher: line\nbreak"}},
       "bad response: /api/v1/launcher: line\nbreak",
       R"(Bad("/api/v1/launcher: line\nbreak"))"},
  };
  // Each row checks both forms of the same error.
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

TEST(ServiceError, FromTheClientsError) {
  const struct {
    http::Error error;
    ServiceError expected;
  } cases[] = {
      {{.text = "Operation timed out", .decoding = false},
       {ServiceError::Unreachable{"Operation timed out"}}},
      {{.text = "Unrecognized content encoding", .decoding = true},
       {ServiceError::Bad{"Unrecognized content encoding"}}},
  };
  // The text is carried over unchanged; only the decoding flag picks the kind.
  for (const auto& c : cases) EXPECT_EQ(ServiceError::from(c.error), c.expected) << c.error.text;
}

}  // namespace
}  // namespace tarn::service
