/*
 * Formats an InstallError as one line of text: display() visits the kind variant with Display,
 * which has one overload per alternative. A path is shown as UTF-8 text, and damaged files are
 * reported only by the count of their digests.
 */
#include "install/install_error.hpp"

#include <fmt/format.h>

#include "platform/path_text.hpp"

namespace tarn::install {

namespace {

struct Display {
  std::string operator()(const InstallError::Io& e) const {
    return fmt::format("{} {}: {}", e.what, platform::path_to_utf8(e.path), e.error.message());
  }
  std::string operator()(const InstallError::BadManifest& e) const {
    return fmt::format("the manifest is not usable: {}", e.text);
  }
  std::string operator()(const InstallError::Damaged& e) const {
    return fmt::format("{} file(s) in the store are damaged", e.digests.size());
  }
};

}  // namespace

std::string InstallError::display() const {
  return std::visit(Display{}, kind);
}

}  // namespace tarn::install
