/*
 * Tests parse_ws_address and follow_location. parse_ws_address splits a ws or wss URL into a
 * secure flag, a lower-cased host, a port and a path with query, and it also derives the Host
 * header. follow_location resolves a redirect's Location against the current address, mapping http
 * and https to ws and wss. Refusals carry a fixed text that never quotes the input, and a redirect
 * from wss down to ws is refused.
 */
#include "events/ws_address.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarn::events {
namespace {

TEST(WsAddress, ParsesWebSocketAddresses) {
  struct Case {
    std::string url;
    WsAddress address;
    std::string host_header;
  };
  const Case cases[] = {
      {"ws://127.0.0.1:8080/api/v1/events?token=a%20b",
       {false, "127.0.0.1", "8080", "/api/v1/events?token=a%20b"},
       "127.0.0.1:8080"},
      {"WSS://Example.COM/x#frag", {true, "example.com", "443", "/x"}, "example.com"},
      {"wss://example.com:443?q", {true, "example.com", "443", "/?q"}, "example.com"},
      {"ws://[::1]:9/a/./b/../c", {false, "::1", "9", "/a/c"}, "[::1]:9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto parsed = parse_ws_address(c.url);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(*parsed, c.address);
    EXPECT_EQ(parsed->host_header(), c.host_header);
  }
}

TEST(WsAddress, RefusesOtherAddressesWithoutQuotingThem) {
  // Each refused URL carries "secret" somewhere: a wrong scheme, a single slash, user info, port 0
  // or 65536, a non-digit port, an unclosed bracket, a space in the host, an empty host, or no
  // scheme at all.
  const std::string refused[] = {
      "https://host/x?token=secret",
      "ftp://host?token=secret",
      "ws:/host?token=secret",
      "ws://user:secret@host/",
      "ws://host:0/",
      "ws://host:65536/",
      "ws://host:8x/",
      "ws://[::1/",
      "ws:// host/",
      "ws:///path",
      "host/path",
  };
  for (const std::string& url : refused) {
    auto parsed = parse_ws_address(url);
    ASSERT_FALSE(parsed.has_value()) << url;
    EXPECT_EQ(parsed.error().find("secret"), std::string::npos) << parsed.error();
  }
}

TEST(WsAddress, FollowsRedirectLocations) {
  const WsAddress plain{false, "127.0.0.1", "8080", "/api/v1/events?token=t"};
  const WsAddress secure{true, "host", "443", "/api/v1/events?token=t"};
  struct Case {
    const WsAddress* from;
    std::string location;
    WsAddress to;
  };
  // Relative locations resolve against the current path. "other?x" replaces the last segment of
  // "/api/v1/events", "../up" climbs from "/api/v1/" to "/api/", and a query-only location keeps
  // the path. A scheme-relative "//other:444/e" keeps the secure flag.
  const Case cases[] = {
      {&plain, "/moved?token=t", {false, "127.0.0.1", "8080", "/moved?token=t"}},
      {&plain, "other?x", {false, "127.0.0.1", "8080", "/api/v1/other?x"}},
      {&plain, "../up", {false, "127.0.0.1", "8080", "/api/up"}},
      {&plain, "?token=u", {false, "127.0.0.1", "8080", "/api/v1/events?token=u"}},
      {&plain, "http://127.0.0.1:9/e", {false, "127.0.0.1", "9", "/e"}},
      {&plain, "https://127.0.0.1:9/e", {true, "127.0.0.1", "9", "/e"}},
      {&plain, "wss://h/e", {true, "h", "443", "/e"}},
      {&secure, "//other:444/e", {true, "other", "444", "/e"}},
      {&secure, "HTTPS://h2/e", {true, "h2", "443", "/e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    auto next = follow_location(*c.from, c.location);
    ASSERT_TRUE(next.has_value()) << next.error();
    EXPECT_EQ(*next, c.to);
  }
}

TEST(WsAddress, NeverLeavesWssForWsOrAnUnusableLocation) {
  const WsAddress secure{true, "host", "443", "/api/v1/events?token=t"};
  // Both ws and http count as a downgrade from wss and get the same message.
  const std::string downgrades[] = {"ws://host/e", "http://host/e"};
  for (const std::string& location : downgrades) {
    auto next = follow_location(secure, location);
    ASSERT_FALSE(next.has_value()) << location;
    EXPECT_EQ(next.error(), "a redirect from wss to ws");
  }
  // An empty location, an unmapped scheme, a path with a space and a ws URL without a host all
  // share one message.
  const std::string unusable[] = {"", "ftp://host/e", "/a b", "ws://"};
  for (const std::string& location : unusable) {
    auto next = follow_location(secure, location);
    ASSERT_FALSE(next.has_value()) << location;
    EXPECT_EQ(next.error(), "a redirect without a usable location");
  }
}

}  // namespace
}  // namespace tarn::events
