// Streaming a response body into a file that appears only once its size and digest match.
#ifndef TARN_FETCH_DOWNLOAD_HPP_
#define TARN_FETCH_DOWNLOAD_HPP_

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string_view>

#include "fetch/fetch_error.hpp"
#include "http/response.hpp"

namespace tarn::fetch {

// Called with the byte count of each accepted chunk (not a running total).
using Progress = std::function<void(std::uint64_t)>;

// Writes the body of `response` to `part`, hashing it on the way, and renames `part` over
// `target` once exactly `size` bytes with the SHA-256 `sha256` (compared as text, so in lower
// case) have arrived and reached the disk. The caller has accepted the response's status, and
// its request did not decode, so that the digest covers the bytes as sent. A body that runs past
// `size` is cut off at the first chunk beyond it. Whatever stands at `part` beforehand is removed
// and the part file created afresh, so a link planted there never receives the bytes. On any
// failure the part file is removed and the target is left as it was.
[[nodiscard]] std::expected<void, FetchError> download_to_file(http::Response response,
                                                               const std::filesystem::path& target,
                                                               const std::filesystem::path& part,
                                                               std::uint64_t size, std::string_view sha256,
                                                               const Progress& progress);

}  // namespace tarn::fetch

#endif  // TARN_FETCH_DOWNLOAD_HPP_
