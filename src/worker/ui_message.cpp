/*
 * Renders each UiMessage as a one-line debug text: debug() visits the variant with DebugForm,
 * whose overload for each alternative prints the alternative's name and fields, with texts quoted
 * by debug_quoted.
 */
#include "worker/ui_message.hpp"

#include <fmt/format.h>

#include "proto/debug_quote.hpp"

namespace tarn::worker {
namespace {

using launcher_proto::debug_quoted;

// Gives every boolean field the same spelling, as in Busy(true).
std::string truth(bool value) {
  return value ? "true" : "false";
}

struct DebugForm {
  std::string operator()(const UiMessage::Busy& m) const { return fmt::format("Busy({})", truth(m.busy)); }
  std::string operator()(const UiMessage::Status& m) const {
    return fmt::format("Status({})", debug_quoted(m.text));
  }
  std::string operator()(const UiMessage::Error& m) const {
    return fmt::format("Error({})", debug_quoted(m.text));
  }
  std::string operator()(const UiMessage::Progress& m) const {
    // Doubled braces print as literal braces, e.g. Progress { label: "Verifying files", done: 10,
    // total: 20 }.
    return fmt::format("Progress {{ label: {}, done: {}, total: {} }}", debug_quoted(m.label), m.done,
                       m.total);
  }
  std::string operator()(const UiMessage::JobDone&) const { return "JobDone"; }
  // installed prints as Some("b-1") or None; both branches are strings, so the conditional has one
  // type.
  std::string operator()(const UiMessage::Refreshed& m) const {
    // The manifest by its id and version: its file list would swamp the line.
    return fmt::format("Refreshed {{ build_id: {}, version: {}, installed: {}, ready: {} }}",
                       debug_quoted(m.manifest.build_id), debug_quoted(m.manifest.version),
                       m.installed ? fmt::format("Some({})", debug_quoted(*m.installed)) : "None",
                       truth(m.ready));
  }
  std::string operator()(const UiMessage::NewVersion& m) const {
    return fmt::format("NewVersion({})", truth(m.available));
  }
  std::string operator()(const UiMessage::Maintenance& m) const {
    return fmt::format("Maintenance({})", truth(m.active));
  }
  std::string operator()(const UiMessage::LauncherAvailable& m) const {
    return fmt::format("LauncherAvailable({})", debug_quoted(m.version));
  }
  std::string operator()(const UiMessage::Close&) const { return "Close"; }
};

}  // namespace

// std::visit needs an overload for every alternative, so a new UiMessage kind without one fails to
// compile.
std::string UiMessage::debug() const {
  return std::visit(DebugForm{}, kind);
}

}  // namespace tarn::worker
