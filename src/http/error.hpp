// The failure of a request or of reading its body.
#ifndef TARN_HTTP_ERROR_HPP_
#define TARN_HTTP_ERROR_HPP_

#include <string>

namespace tarn::http {

struct Error {
  std::string text;
  // The body arrived but could not be decoded (a broken content encoding, or a transfer coding
  // that a request which does not decode cannot take), as opposed to every other failure:
  // building, connecting, TLS, sending, time-outs, redirects, reading, a body over its bound.
  bool decoding = false;

  [[nodiscard]] const std::string& display() const noexcept { return text; }
};

}  // namespace tarn::http

#endif  // TARN_HTTP_ERROR_HPP_
