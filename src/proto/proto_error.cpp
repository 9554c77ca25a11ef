/*
 * Renders a ProtoError as text by visiting its variant with one Display overload per alternative.
 */
#include "proto/proto_error.hpp"

#include <fmt/format.h>

namespace tarn::launcher_proto {
namespace {

// std::visit needs an overload for every alternative, so adding one to ProtoError::kind requires a
// case here too.
struct Display {
  std::string operator()(const ProtoError::SignatureRejected& e) const {
    return fmt::format("bad signature on {}", e.what);
  }
  std::string operator()(const ProtoError::Malformed& e) const {
    return fmt::format("malformed {}: {}", e.what, e.detail);
  }
  std::string operator()(const ProtoError::DataFolder& e) const { return e.text; }
  std::string operator()(const ProtoError::Io& e) const { return e.error.message(); }
  std::string operator()(const ProtoError::Json& e) const { return e.error.display(); }
};

}  // namespace

std::string ProtoError::display() const {
  return std::visit(Display{}, kind);
}

}  // namespace tarn::launcher_proto
