#include "support/fake_reply.hpp"

#include "support/service_json.hpp"

namespace tarn::test {

std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (n == name) return v;
  }
  return std::nullopt;
}

Reply Reply::json(unsigned status, std::string body) {
  return Reply{.status = status, .body = std::move(body), .headers = {{"content-type", "application/json"}}};
}

Reply Reply::api_error(unsigned status, std::string_view code, std::string_view message) {
  return json(status, api_error_json(code, message));
}

}  // namespace tarn::test
