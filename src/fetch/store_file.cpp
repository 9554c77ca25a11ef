/*
 * Requests one store file by its digest and passes the answer through the service's status check.
 */
#include "fetch/store_file.hpp"

#include <string>
#include <utility>

#include "service/check_status.hpp"

namespace tarn::fetch {

std::chrono::seconds store_file_timeout(std::uint64_t size) {
  // For 10000000 bytes, 10000000 / 50000 is 200, plus 120 gives 320 seconds; a remainder under
  // 50000 bytes adds nothing.
  return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(size / 50000 + 120));
}

std::expected<http::Response, service::ServiceError> get_store_file(
    service::ServiceClient& client, const launcher_proto::FileEntry& entry, std::string_view token,
    std::optional<std::chrono::milliseconds> timeout) {
  auto sent = client.http_client.send({.url = client.base_url + "/api/v1/file/" + entry.sha256,
                                       .headers = {http::bearer(token)},
                                       .timeout = timeout.value_or(store_file_timeout(entry.size)),
                                       .decode = false});
  // A failure to send becomes a ServiceError; an answer of any status goes on to check_status.
  if (!sent) return std::unexpected(service::ServiceError::from(sent.error()));
  return service::check_status(std::move(*sent));
}

}  // namespace tarn::fetch
