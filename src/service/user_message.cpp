/*
 * Picks the player's sentence from the error's kind. For a refusal it goes by the code, then falls
 * back to the service's message, and last to the code itself.
 */
#include "service/user_message.hpp"

#include <fmt/format.h>

namespace tarn::service {

std::string user_message(const ServiceError& error) {
  if (std::holds_alternative<ServiceError::Unreachable>(error.kind)) {
    return "Cannot reach the server. Check your internet connection and try again.";
  }
  if (std::holds_alternative<ServiceError::Bad>(error.kind)) {
    return "The server sent an answer the launcher does not understand. Try again later.";
  }
  // Neither other kind matched, so the variant holds Service. A non-JSON 503 with an empty body
  // has code "http_503" and no message, which gives "The server refused the request (http_503)."
  const ServiceError::Service& refusal = std::get<ServiceError::Service>(error.kind);
  if (refusal.code == "no_build") return "No game version is published yet.";
  if (refusal.code == "maintenance") return "The servers are being updated. Try again in a few minutes.";
  if (refusal.code == "session_invalid") return "The server ended the session. Try again.";
  if (!refusal.message.empty()) return fmt::format("The server refused the request: {}", refusal.message);
  return fmt::format("The server refused the request ({}).", refusal.code);
}

}  // namespace tarn::service
