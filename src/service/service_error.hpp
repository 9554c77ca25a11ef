// The one error of every service call.
#ifndef TARN_WORKER_SERVICE_ERROR_HPP_
#define TARN_WORKER_SERVICE_ERROR_HPP_

#include <cstdint>
#include <string>
#include <variant>

#include "http/error.hpp"

namespace tarn::service {

struct ServiceError {
  // No usable answer: the request could not be built, sent or answered in time.
  // "cannot reach the server: {text}"
  struct Unreachable {
    std::string text;
    friend bool operator==(const Unreachable&, const Unreachable&) = default;
  };
  // The service answered with a status outside 200 to 299.
  // "server error {status} {code}: {message}"
  struct Service {
    std::uint16_t status = 0;
    std::string code;
    std::string message;
    friend bool operator==(const Service&, const Service&) = default;
  };
  // An answer that could not be read or verified, or a download that failed.
  // "bad response: {text}"
  struct Bad {
    std::string text;
    friend bool operator==(const Bad&, const Bad&) = default;
  };

  std::variant<Unreachable, Service, Bad> kind;

  // A failure to decode a body is a Bad answer; every other failure of the client leaves the
  // service unreached.
  [[nodiscard]] static ServiceError from(const http::Error& error);

  [[nodiscard]] std::string display() const;
  // The variant and its content: Unreachable("..."), Service { status: 401, code: "...",
  // message: "..." }, Bad("...").
  [[nodiscard]] std::string debug() const;

  [[nodiscard]] const Service* service() const noexcept { return std::get_if<Service>(&kind); }

  friend bool operator==(const ServiceError&, const ServiceError&) = default;
};

}  // namespace tarn::service

#endif  // TARN_WORKER_SERVICE_ERROR_HPP_
