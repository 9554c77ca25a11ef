/*
 * Opens a session by posting the running launcher version to the session path, checking the
 * status, and reading the answer into a Session through the JSON description registered here.
 * Transport failures and refusals come back as their own ServiceError, and a body that cannot be
 * read or parsed becomes Bad with a reason that never quotes the answer.
 */
#include "service/session_request.hpp"

#include <fmt/format.h>

#include <string_view>
#include <tuple>
#include <utility>

#include "proto/json/read.hpp"
#include "proto/json/write.hpp"
#include "service/check_status.hpp"
#include "tarn/config.hpp"

template <>
struct tarn::json::Describe<tarn::service::Session> {
  using R = tarn::service::Session;
  static constexpr std::string_view name = "Session";
  // Maps each JSON key to its Session field for json::read; a key not listed here is skipped.
  static constexpr auto fields = std::make_tuple(field("token", &R::token), field("channel", &R::channel),
                                                 field("expires_in_s", &R::expires_in_s));
};

namespace tarn::service {
namespace {

constexpr std::string_view kPath = "/api/v1/session";

std::string request_body() {
  std::string body = R"({"launcher_version":)";
  json::append_string(body, config::kLauncherVersion);
  body += '}';
  return body;
}

}  // namespace

std::expected<Session, ServiceError> request_session(ServiceClient& client,
                                                     std::chrono::milliseconds timeout) {
  auto sent = client.http_client.send({.method = http::Method::kPost,
                                       .url = client.base_url + std::string(kPath),
                                       .headers = {{.name = "content-type", .value = "application/json"}},
                                       .body = request_body(),
                                       .timeout = timeout,
                                       .max_body = kSessionAnswerBytes,
                                       .decode = true});
  if (!sent) return std::unexpected(ServiceError::from(sent.error()));
  // check_status turns any status outside 200 to 299 into a Service error and reads the refusal's
  // body itself, so only a 2xx response reaches the body read below.
  auto response = check_status(std::move(*sent));
  if (!response) return std::unexpected(std::move(response.error()));

  auto bad = [](std::string_view reason) {
    return std::unexpected(ServiceError{ServiceError::Bad{fmt::format("{}: {}", kPath, reason)}});
  };
  auto body = response->read_all(kSessionAnswerBytes);
  if (!body) return bad(body.error().display());
  auto session = json::read<Session>(*body);
  // A fixed reason replaces the reader's message, which could quote the body and with it the
  // token.
  if (!session) return bad("the body is not a session");
  return std::move(*session);
}

std::expected<Session, json::Error> read_session(std::string_view body) {
  return json::read<Session>(body);
}

}  // namespace tarn::service
