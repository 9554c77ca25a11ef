// The address of the service's event stream.
#ifndef TARN_EVENTS_STREAM_URL_HPP_
#define TARN_EVENTS_STREAM_URL_HPP_

#include <string>
#include <string_view>

namespace tarn::events {

// Letters, digits, "-", ".", "_" and "~" stay; every other byte becomes "%" and two upper-case
// hexadecimal digits.
[[nodiscard]] std::string percent_encode(std::string_view text);

// "https://" becomes "wss://" and "http://" becomes "ws://" (any other base stays as it is, and
// the client then refuses it), followed by "/api/v1/events?token=" and the encoded token.
// The result holds the token: it is never logged.
[[nodiscard]] std::string stream_url(std::string_view base, std::string_view token);

}  // namespace tarn::events

#endif  // TARN_EVENTS_STREAM_URL_HPP_
