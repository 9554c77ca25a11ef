#include "service/check_status.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "proto/records_json.hpp"
#include "proto/text.hpp"

namespace tarn::service {
namespace {

constexpr std::size_t kMessageCharacters = 200;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// How many bytes at `index` form the longest start of a well-formed character (at least one);
// each such run becomes one replacement character.
std::size_t invalid_run(std::string_view text, std::size_t index) {
  const auto lead = static_cast<unsigned char>(text[index]);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  std::size_t run = 1;
  while (run < length && index + run < text.size()) {
    const auto next = static_cast<unsigned char>(text[index + run]);
    if (next < low || next > high) break;
    low = 0x80;
    high = 0xBF;
    ++run;
  }
  return run;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::uint32_t code_point = 0;
    if (const std::size_t length = launcher_proto::decode_utf8(bytes, i, code_point); length > 0) {
      text.append(bytes.substr(i, length));
      i += length;
    } else {
      text.append(kReplacement);
      i += invalid_run(bytes, i);
    }
  }
  return text;
}

// The first `count` characters of well-formed UTF-8 `text`.
std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t seen = 0; seen < count && i < text.size(); ++seen) {
    std::uint32_t code_point = 0;
    i += launcher_proto::decode_utf8(text, i, code_point);
  }
  return text.substr(0, i);
}

}  // namespace

std::expected<http::Response, ServiceError> check_status(http::Response response) {
  const std::uint16_t status = response.status();
  if (status >= 200 && status <= 299) return response;

  // The refusal stands whatever happens to its body, so a body that cannot be read is empty.
  const std::string text = lossy_utf8(response.read_all(kErrorBodyBytes).value_or(std::string()));
  if (auto api_error = json::read<launcher_proto::ApiError>(text)) {
    return std::unexpected(ServiceError{
        ServiceError::Service{status, std::move(api_error->code), std::move(api_error->message)}});
  }
  return std::unexpected(ServiceError{ServiceError::Service{
      status, fmt::format("http_{}", status), std::string(first_characters(text, kMessageCharacters))}});
}

}  // namespace tarn::service
