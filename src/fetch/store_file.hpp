// The GET of one content file from the service's store.
#ifndef TARN_FETCH_STORE_FILE_HPP_
#define TARN_FETCH_STORE_FILE_HPP_

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "http/response.hpp"
#include "proto/records.hpp"
#include "service/service_client.hpp"
#include "service/service_error.hpp"

namespace tarn::fetch {

// Two minutes, plus a second for every 50000 bytes: beyond the first two minutes a download
// must average about 50 kB/s.
[[nodiscard]] std::chrono::seconds store_file_timeout(std::uint64_t size);

// GET "/api/v1/file/{entry.sha256}" with the bearer `token` (sent even when empty), bounded by
// `timeout` (none: store_file_timeout of the entry's size). No content encoding is asked for or
// decoded: the entry's digest covers the bytes as sent. Returns the accepted response with its
// body unread, for download_to_file.
[[nodiscard]] std::expected<http::Response, service::ServiceError> get_store_file(
    service::ServiceClient& client, const launcher_proto::FileEntry& entry, std::string_view token,
    std::optional<std::chrono::milliseconds> timeout = std::nullopt);

}  // namespace tarn::fetch

#endif  // TARN_FETCH_STORE_FILE_HPP_
