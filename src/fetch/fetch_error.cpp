/*
 * Renders a FetchError as one line of text by visiting its variant with Display, whose overloads
 * follow the formats noted on each struct.
 */
#include "fetch/fetch_error.hpp"

#include <fmt/format.h>

#include <string_view>

#include "platform/path_text.hpp"

namespace tarn::fetch {
namespace {

std::string_view text_of(FetchError::Io::What what) {
  switch (what) {
    case FetchError::Io::What::kCreating:
      return "creating";
    case FetchError::Io::What::kWriting:
      return "writing";
    case FetchError::Io::What::kFlushing:
      return "flushing";
    case FetchError::Io::What::kRenaming:
      return "renaming";
  }
  // Reached only for a value outside the four enumerators, because every named one returns inside
  // the switch.
  return "?";
}

struct Display {
  std::string operator()(const FetchError::ReadFailed& e) const {
    return fmt::format("download interrupted after {} of {} bytes: {}", e.received, e.expected,
                       e.error.display());
  }
  std::string operator()(const FetchError::Io& e) const {
    return fmt::format("{} {}: {}", text_of(e.what), platform::path_to_utf8(e.path), e.error.message());
  }
  std::string operator()(const FetchError::WrongSize& e) const {
    return fmt::format("wrong size: expected {} bytes, got {}", e.expected, e.got);
  }
  std::string operator()(const FetchError::WrongHash& e) const {
    return fmt::format("wrong SHA-256: expected {}, got {}", e.expected, e.got);
  }
};

}  // namespace

std::string FetchError::display() const {
  // std::visit picks the overload for whichever alternative kind holds, so a new alternative
  // without an overload fails to compile.
  return std::visit(Display{}, kind);
}

}  // namespace tarn::fetch
