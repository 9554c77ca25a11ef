/*
 * Tests that stream_url turns a service base address into the event stream's address and that
 * percent_encode escapes the token. The base's scheme is mapped (https to wss, http to ws,
 * anything else kept), its host, port and any path prefix are kept, and "/api/v1/events?token="
 * plus the token is appended.
 */
#include "events/stream_url.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarn::events {
namespace {

TEST(StreamUrl, MapsTheSchemeAndKeepsHostAndPort) {
  struct Case {
    std::string base;
    std::string url;
  };
  const Case cases[] = {
      {"https://updates.example.com", "wss://updates.example.com/api/v1/events?token=t"},
      {"http://127.0.0.1:8080", "ws://127.0.0.1:8080/api/v1/events?token=t"},
      {"https://host/prefix", "wss://host/prefix/api/v1/events?token=t"},
      // Anything else stays as it is; the client then refuses it.
      {"ftp://host", "ftp://host/api/v1/events?token=t"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stream_url(c.base, "t"), c.url) << c.base;
  }
  // An empty token still produces the "token=" parameter, with nothing after the equals sign.
  EXPECT_EQ(stream_url("https://h", ""), "wss://h/api/v1/events?token=");
}

TEST(StreamUrl, PercentEncodesEveryByteButTheUnreserved) {
  struct Case {
    std::string token;
    std::string encoded;
  };
  // Each byte outside the unreserved letters, digits and "-._~" becomes "%" and two upper-case hex
  // digits. The last byte case is built with an explicit length of 3 so its leading NUL is not
  // taken as the end of the string.
  const Case cases[] = {
      {"AZaz09-._~", "AZaz09-._~"}, {"a b+c/d=e", "a%20b%2Bc%2Fd%3De"},          {"%&?#", "%25%26%3F%23"},
      {"\xC3\xA9", "%C3%A9"},       {std::string("\0\x7F\xFF", 3), "%00%7F%FF"}, {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_encode(c.token), c.encoded) << c.encoded;
  }
}

}  // namespace
}  // namespace tarn::events
