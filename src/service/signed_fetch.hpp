// The signed documents of the service: fetched, verified against the built-in key, then read.
#ifndef TARN_WORKER_SIGNED_FETCH_HPP_
#define TARN_WORKER_SIGNED_FETCH_HPP_

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "proto/records.hpp"
#include "service/service_client.hpp"
#include "service/service_error.hpp"

namespace tarn::service {

inline constexpr std::chrono::seconds kSignedAnswerTimeout{20};
// Far above the manifest of a build of 20,000 files (about 3 MB).
inline constexpr std::uint64_t kSignedAnswerBytes = 64 * 1024 * 1024;

// GET base_url + path (with the bearer `token` when given) and read the answer as a Signed
// envelope; a compressed answer is decoded. The time-out bounds the whole exchange, reading the
// body included. An envelope that cannot be read, or whose body (decoded) is longer than
// kSignedAnswerBytes, is Bad "{path}: {reason}".
[[nodiscard]] std::expected<launcher_proto::Signed, ServiceError> get_signed(
    ServiceClient& client, std::string_view path, std::optional<std::string_view> token,
    std::chrono::milliseconds timeout = kSignedAnswerTimeout);

// The current build's manifest from "/api/v1/build/current", carrying the session token. A
// refusal comes back unchanged (a refused token stays a Service error); a key, signature or
// payload that fails is Bad with the check's text. The manifest itself is not validated here.
[[nodiscard]] std::expected<launcher_proto::BuildManifest, ServiceError> fetch_build_manifest(
    ServiceClient& client, std::optional<std::string_view> token);

// The current launcher release from "/api/v1/launcher"; never carries a token.
[[nodiscard]] std::expected<launcher_proto::LauncherManifest, ServiceError> fetch_launcher_manifest(
    ServiceClient& client);

}  // namespace tarn::service

#endif  // TARN_WORKER_SIGNED_FETCH_HPP_
