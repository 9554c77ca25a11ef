#include "events/stream_url.hpp"

namespace tarn::events {
namespace {

bool unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string percent_encode(std::string_view text) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    if (unreserved(c)) {
      out += c;
      continue;
    }
    // The cast keeps a byte above 0x7F from shifting to a negative index into kHex.
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    // High half first: a space, 0x20, becomes "%20".
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

std::string stream_url(std::string_view base, std::string_view token) {
  std::string url;
  if (base.starts_with("https://")) {
    url = "wss://" + std::string(base.substr(8));
  } else if (base.starts_with("http://")) {
    url = "ws://" + std::string(base.substr(7));
  } else {
    url = base;
  }
  return url + "/api/v1/events?token=" + percent_encode(token);
}

}  // namespace tarn::events
