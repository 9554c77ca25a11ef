// Asking the service for a session.
//
// POST base_url + "/api/v1/session" with `content-type: application/json` and the body
// {"launcher_version":"<running version>"}, without a token. A 2xx answer is the JSON object
// {"token": text, "channel": text, "expires_in_s": u32} (unknown keys are skipped); a refusal
// is the service's JSON error like every call's.
#ifndef TARN_WORKER_SESSION_REQUEST_HPP_
#define TARN_WORKER_SESSION_REQUEST_HPP_

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "proto/json/error.hpp"
#include "service/service_client.hpp"
#include "service/service_error.hpp"

namespace tarn::service {

inline constexpr std::chrono::seconds kSessionRequestTimeout{20};
inline constexpr std::uint64_t kSessionAnswerBytes = 1024 * 1024;

struct Session {
  std::string token;  // a secret: never logged
  std::string channel;
  std::uint32_t expires_in_s = 0;
};

// A compressed answer is decoded. An answer that cannot be read, or whose body (decoded) is
// longer than kSessionAnswerBytes, is Bad "/api/v1/session: {reason}"; the reason never quotes
// the answer, which carries the token.
[[nodiscard]] std::expected<Session, ServiceError> request_session(
    ServiceClient& client, std::chrono::milliseconds timeout = kSessionRequestTimeout);

// Reads a 2xx answer's body as a session, as request_session does (exposed for the fuzzer). The
// refusal's message may quote the answer, and so the token: check it, never show or log it.
[[nodiscard]] std::expected<Session, json::Error> read_session(std::string_view body);

}  // namespace tarn::service

#endif  // TARN_WORKER_SESSION_REQUEST_HPP_
