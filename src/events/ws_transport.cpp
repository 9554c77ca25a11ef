/*
 * Reads the status code from the head that the WebSocket transport notes during the upgrade.
 */
#include "events/ws_transport.hpp"

#include <charconv>

namespace tarn::events::detail {

std::optional<unsigned> status_in_head(std::string_view head) {
  // "HTTP/1.1 401 ..."; the version is not checked, only that a status line begins.
  if (!head.starts_with("HTTP/")) return std::nullopt;
  const std::size_t blank = head.find(' ');
  // For "HTTP/1.1 401 ", blank is 8, so 13 bytes are needed: the digits at 9 to 11, then a space
  // or CR at 12.
  if (blank == std::string_view::npos || head.size() < blank + 5) return std::nullopt;
  if (head[blank + 4] != ' ' && head[blank + 4] != '\r') return std::nullopt;
  const std::string_view digits = head.substr(blank + 1, 3);
  unsigned status = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), status);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return status;
}

}  // namespace tarn::events::detail
