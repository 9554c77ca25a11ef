// JSON texts as the service writes them (compact, members in field order).
#ifndef TARN_TESTS_SUPPORT_SERVICE_JSON_HPP_
#define TARN_TESTS_SUPPORT_SERVICE_JSON_HPP_

#include <cstdint>
#include <string>
#include <string_view>

#include "proto/records.hpp"

namespace tarn::test {

[[nodiscard]] std::string to_json(const launcher_proto::BuildManifest& manifest);
[[nodiscard]] std::string to_json(const launcher_proto::LauncherManifest& manifest);
// {"payload": payload as a JSON string, "signature": signature}
[[nodiscard]] std::string envelope_json(std::string_view payload, std::string_view signature);
[[nodiscard]] std::string api_error_json(std::string_view code, std::string_view message);
[[nodiscard]] std::string session_json(std::string_view token, std::string_view channel,
                                       std::uint32_t expires_in_s);

}  // namespace tarn::test

#endif  // TARN_TESTS_SUPPORT_SERVICE_JSON_HPP_
