// WebSocket addresses as the stream client uses them: parsed from a URL and from the Location of
// a redirect. Refusals never quote the address, which carries the session token.
#ifndef TARN_EVENTS_WS_ADDRESS_HPP_
#define TARN_EVENTS_WS_ADDRESS_HPP_

#include <expected>
#include <string>
#include <string_view>

namespace tarn::events {

struct WsAddress {
  bool secure = false;  // wss
  std::string host;     // an IPv6 address without its brackets
  std::string port;     // decimal; 80 or 443 when the address names none
  std::string target;   // path and query, at least "/"; the fragment is dropped

  // The Host header: the host (bracketed when IPv6), and ":port" unless it is the default.
  [[nodiscard]] std::string host_header() const;
  // Whether the host is an IP address rather than a name (which gets SNI).
  [[nodiscard]] bool host_is_ip() const;

  friend bool operator==(const WsAddress&, const WsAddress&) = default;
};

// An absolute "ws://" or "wss://" address; user information is refused.
[[nodiscard]] std::expected<WsAddress, std::string> parse_ws_address(std::string_view url);

// Where a redirect from `from` leads: `location` absolute (http and https become ws and wss),
// scheme-relative, or relative to `from`'s path. Going from wss to ws is refused, since the
// address carries the token.
[[nodiscard]] std::expected<WsAddress, std::string> follow_location(const WsAddress& from,
                                                                    std::string_view location);

}  // namespace tarn::events

#endif  // TARN_EVENTS_WS_ADDRESS_HPP_
