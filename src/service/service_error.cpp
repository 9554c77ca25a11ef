/*
 * Renders a ServiceError in two ways by visiting its variant. Display gives the sentence each kind
 * documents, Debug names the alternative and quotes its texts, and from sorts client failures by
 * their decoding flag.
 */
#include "service/service_error.hpp"

#include <fmt/format.h>

#include "proto/debug_quote.hpp"

namespace tarn::service {
namespace {

using launcher_proto::debug_quoted;

struct Display {
  std::string operator()(const ServiceError::Unreachable& e) const {
    return fmt::format("cannot reach the server: {}", e.text);
  }
  std::string operator()(const ServiceError::Service& e) const {
    return fmt::format("server error {} {}: {}", e.status, e.code, e.message);
  }
  std::string operator()(const ServiceError::Bad& e) const { return fmt::format("bad response: {}", e.text); }
};

struct Debug {
  std::string operator()(const ServiceError::Unreachable& e) const {
    return fmt::format("Unreachable({})", debug_quoted(e.text));
  }
  std::string operator()(const ServiceError::Service& e) const {
    // The doubled braces are fmt's escape for literal braces, so the text reads Service { status:
    // 401, code: "...", message: "..." }.
    return fmt::format("Service {{ status: {}, code: {}, message: {} }}", e.status, debug_quoted(e.code),
                       debug_quoted(e.message));
  }
  std::string operator()(const ServiceError::Bad& e) const {
    return fmt::format("Bad({})", debug_quoted(e.text));
  }
};

}  // namespace

ServiceError ServiceError::from(const http::Error& error) {
  // Only the decoding flag decides the kind; the client's own display text becomes the error's
  // text either way.
  if (error.decoding) return ServiceError{Bad{error.display()}};
  return ServiceError{Unreachable{error.display()}};
}

std::string ServiceError::display() const {
  return std::visit(Display{}, kind);
}

std::string ServiceError::debug() const {
  return std::visit(Debug{}, kind);
}

}  // namespace tarn::service
