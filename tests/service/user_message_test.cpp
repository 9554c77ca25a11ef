/*
 * Checks that user_message turns each kind of ServiceError into one fixed sentence for the user. A
 * service refusal is picked by its code alone, never its status, and only on an exact match, so
 * "Maintenance" or " no_build" falls through to the general refusal. That refusal quotes the
 * server's message verbatim after a colon, spaces included, or shows the code in parentheses when
 * the message is empty.
 */
#include "service/user_message.hpp"

#include <gtest/gtest.h>

namespace tarn::service {
namespace {

// Wraps the given status, code and message in the Service kind of error, the one where the server
// did answer.
ServiceError refusal(std::uint16_t status, std::string code, std::string message) {
  return ServiceError{ServiceError::Service{status, std::move(code), std::move(message)}};
}

TEST(UserMessage, OneSentencePerKindOfFailure) {
  const struct {
    ServiceError error;
    const char* text;
  } cases[] = {
      {{ServiceError::Unreachable{"timed out"}},
       "Cannot reach the server. Check your internet connection and try again."},
      {{ServiceError::Bad{"bad signature on build manifest"}},
       "The server sent an answer the launcher does not understand. Try again later."},
      {refusal(404, "no_build", "no build"), "No game version is published yet."},
      {refusal(503, "maintenance", "back at noon"),
       "The servers are being updated. Try again in a few minutes."},
      // The status is not consulted.
      {refusal(200, "maintenance", ""), "The servers are being updated. Try again in a few minutes."},
      {refusal(401, "session_invalid", "expired"), "The server ended the session. Try again."},
      {refusal(403, "banned", "Your account is suspended."),
       "The server refused the request: Your account is suspended."},
      {refusal(503, "Maintenance", "back at noon"), "The server refused the request: back at noon"},
      {refusal(401, "session_invalid_x", ""), "The server refused the request (session_invalid_x)."},
      {refusal(502, "http_502", ""), "The server refused the request (http_502)."},
      {refusal(400, " no_build", " spaced "), "The server refused the request:  spaced "},
  };
  // The table has no labels, so the error's debug text names whichever case fails.
  for (const auto& c : cases) EXPECT_EQ(user_message(c.error), c.text) << c.error.debug();
}

}  // namespace
}  // namespace tarn::service
