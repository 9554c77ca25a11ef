/*
 * Parses and checks ws and wss addresses and resolves redirect locations against them.
 * parse_ws_address refuses spaces and control bytes, takes the lowercased scheme, splits the
 * authority into a lowercased host and a port that defaults to 80 or 443, drops any fragment and
 * removes dot segments from the target's path. follow_location takes an absolute location, with
 * http and https turned into ws and wss, a network-path one under the current scheme, or a
 * relative one resolved against the current target, and refuses any step from wss to ws. Failure
 * texts name the kind of address, never the address itself.
 */
#include "events/ws_address.hpp"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <cctype>
#include <charconv>
#include <optional>
#include <vector>

namespace tarn::events {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return out;
}

// The scheme of an absolute reference ("ws" from "ws://..."), or none for a relative one.
std::optional<std::string> scheme_of(std::string_view reference) {
  const std::size_t colon = reference.find(':');
  // A colon at the start, or none, means no scheme; "/a:b" has none either, since its would-be
  // scheme "/a" does not start with a letter.
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view scheme = reference.substr(0, colon);
  const bool valid =
      std::isalpha(static_cast<unsigned char>(scheme[0])) != 0 && std::ranges::all_of(scheme, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
      });
  if (!valid) return std::nullopt;
  return lower(scheme);
}

bool has_control_or_space(std::string_view text) {
  return std::ranges::any_of(text, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // 0x20 is the space, so every byte up to and including it counts.
    return byte <= 0x20 || byte == 0x7F;
  });
}

std::string drop_fragment(std::string_view target) {
  return std::string(target.substr(0, target.find('#')));
}

// Host and port from an authority, both checked.
std::expected<void, std::string> parse_authority(std::string_view authority, WsAddress& out) {
  if (authority.find('@') != std::string_view::npos)
    return std::unexpected("an address with user information");
  std::string_view host;
  std::string_view rest;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::unexpected("an address with a broken IPv6 host");
    // The host is kept without its brackets; host_header puts them back for any host holding a
    // colon.
    host = authority.substr(1, close - 1);
    rest = authority.substr(close + 1);
    boost::system::error_code error;
    (void)boost::asio::ip::make_address_v6(std::string(host), error);
    if (error) return std::unexpected("an address with a broken IPv6 host");
  } else {
    const std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    // rest keeps the colon; after a bracketed host it may hold anything that followed "]", which
    // the colon check below refuses, as in "[::1]x".
    rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
  }
  if (host.empty()) return std::unexpected("an address without a host");
  out.host = lower(host);
  if (rest.empty()) return {};
  if (!rest.starts_with(':')) return std::unexpected("an address with a broken port");
  const std::string_view digits = rest.substr(1);
  if (digits.empty()) return {};
  unsigned port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // from_chars takes no sign and stops at any non-digit, so "+80" and "80a" are refused; leading
  // zeros pass, and "0443" is stored as "443".
  if (error != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535)
    return std::unexpected("an address with a broken port");
  out.port = std::to_string(port);
  return {};
}

// Removes "." and ".." segments from an absolute path.
std::string remove_dot_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  // Starts after the leading "/" the path must have. "/a/b/../c" gives "/a/c", "/../a" gives "/a",
  // and empty segments are kept, so "/a/" stays "/a/".
  std::size_t at = 1;
  bool trailing_slash = false;
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view segment = path.substr(at, slash - at);
    // Only the last segment decides: "/a/.." gives "/" and "/a/b/." gives "/a/b/".
    trailing_slash = segment == "." || segment == "..";
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (segment != ".") {
      segments.push_back(segment);
    }
    at = slash + 1;
  }
  std::string out;
  for (const std::string_view segment : segments) {
    out += '/';
    out += segment;
  }
  if (trailing_slash || out.empty()) out += '/';
  return out;
}

// An absolute-path target with its dot segments removed; the query stays as it is.
std::string normalise_target(std::string_view target) {
  // The split comes first so that dots and slashes in the query are left alone.
  const std::size_t query = target.find('?');
  const std::string_view path = target.substr(0, query);
  std::string out = remove_dot_segments(path.empty() ? "/" : path);
  if (query != std::string_view::npos) out += target.substr(query);
  return out;
}

}  // namespace

std::string WsAddress::host_header() const {
  std::string header = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  // A default port is left out: host "::1" on wss with port 443 gives "[::1]", with 8443
  // "[::1]:8443".
  if (port != (secure ? "443" : "80")) header += ":" + port;
  return header;
}

bool WsAddress::host_is_ip() const {
  boost::system::error_code error;
  (void)boost::asio::ip::make_address(host, error);
  return !error;
}

std::expected<WsAddress, std::string> parse_ws_address(std::string_view url) {
  if (has_control_or_space(url)) return std::unexpected("an address with spaces or control characters");
  const std::optional<std::string> scheme = scheme_of(url);
  if (!scheme || (*scheme != "ws" && *scheme != "wss")) {
    return std::unexpected("an address that is not a WebSocket address");
  }
  std::string_view rest = url.substr(scheme->size() + 1);
  if (!rest.starts_with("//")) return std::unexpected("an address without a host");
  rest.remove_prefix(2);
  const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
  WsAddress address;
  address.secure = *scheme == "wss";
  address.port = address.secure ? "443" : "80";
  if (auto authority = parse_authority(rest.substr(0, end), address); !authority)
    return std::unexpected(std::move(authority).error());
  std::string target = drop_fragment(rest.substr(end));
  if (target.empty() || target.front() == '?') target.insert(0, "/");
  address.target = normalise_target(target);
  return address;
}

std::expected<WsAddress, std::string> follow_location(const WsAddress& from, std::string_view location) {
  if (location.empty() || has_control_or_space(location))
    return std::unexpected("a redirect without a usable location");
  std::expected<WsAddress, std::string> next;
  if (const std::optional<std::string> scheme = scheme_of(location)) {
    std::string absolute(location);
    if (*scheme == "http" || *scheme == "https") absolute.replace(0, 4, "ws");
    next = parse_ws_address(absolute);
    if (!next) return std::unexpected("a redirect without a usable location");
  } else if (location.starts_with("//")) {
    next = parse_ws_address((from.secure ? "wss:" : "ws:") + std::string(location));
    if (!next) return std::unexpected("a redirect without a usable location");
  } else {
    WsAddress same = from;
    const std::string reference = drop_fragment(location);
    const std::string_view path = std::string_view(from.target).substr(0, from.target.find('?'));
    if (reference.starts_with('/')) {
      same.target = normalise_target(reference);
    } else if (reference.starts_with('?')) {
      // A query-only reference keeps the current path and replaces its query.
      same.target = std::string(path) + reference;
    } else {
      // Resolved against the path up to its last "/": from "/api/v1/events?token=x", "stream"
      // gives "/api/v1/stream".
      same.target = normalise_target(std::string(path.substr(0, path.rfind('/') + 1)) + reference);
    }
    next = std::move(same);
  }
  // Holds for all three kinds; a relative location keeps the current scheme.
  if (from.secure && !next->secure) return std::unexpected("a redirect from wss to ws");
  return next;
}

}  // namespace tarn::events
