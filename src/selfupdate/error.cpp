/*
 * Renders a SelfUpdateError as one line of text: display visits the kind variant with Display,
 * whose overloads format each alternative with its path as UTF-8 text.
 */
#include "selfupdate/error.hpp"

#include <fmt/format.h>

#include "platform/path_text.hpp"

namespace tarn::selfupdate {
namespace {

struct Display {
  std::string operator()(const SelfUpdateError::NothingToRollBack& e) const {
    return fmt::format("nothing to roll back to: {} is missing", platform::path_to_utf8(e.path));
  }
  std::string operator()(const SelfUpdateError::Io& e) const {
    return fmt::format("{} {}: {}", e.what, platform::path_to_utf8(e.path), e.error.message());
  }
};

}  // namespace

std::string SelfUpdateError::display() const {
  return std::visit(Display{}, kind);
}

}  // namespace tarn::selfupdate
