#include "selfupdate/error.hpp"

#include <fmt/format.h>

namespace tarn::selfupdate {
namespace {

struct Display {
  std::string operator()(const SelfUpdateError::NothingToRollBack& e) const {
    return fmt::format("nothing to roll back to: {} is missing", e.path.string());
  }
  std::string operator()(const SelfUpdateError::Io& e) const {
    return fmt::format("{} {}: {}", e.what, e.path.string(), e.error.message());
  }
};

}  // namespace

std::string SelfUpdateError::display() const {
  return std::visit(Display{}, kind);
}

}  // namespace tarn::selfupdate
