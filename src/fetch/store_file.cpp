#include "fetch/store_file.hpp"

#include <string>
#include <utility>

#include "worker/check_status.hpp"

namespace tarn::fetch {

std::chrono::seconds store_file_timeout(std::uint64_t size) {
  return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(size / 50000 + 120));
}

std::expected<http::Response, worker::ServiceError> get_store_file(worker::ServiceClient& client,
                                                                   const launcher_proto::FileEntry& entry,
                                                                   std::string_view token) {
  auto sent = client.http_client.send({.url = client.base_url + "/api/v1/file/" + entry.sha256,
                                       .headers = {http::bearer(token)},
                                       .timeout = store_file_timeout(entry.size)});
  if (!sent) return std::unexpected(worker::ServiceError::from(sent.error()));
  return worker::check_status(std::move(*sent));
}

}  // namespace tarn::fetch
