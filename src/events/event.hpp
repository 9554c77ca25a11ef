// The messages of the service's event stream and their reader.
#ifndef TARN_EVENTS_EVENT_HPP_
#define TARN_EVENTS_EVENT_HPP_

#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "proto/json/error.hpp"

namespace tarn::events {

// A newly published game build.
struct UpdateAvailable {
  std::string build_id;
  friend bool operator==(const UpdateAvailable&, const UpdateAvailable&) = default;
};

struct MaintenanceStarted {
  friend bool operator==(const MaintenanceStarted&, const MaintenanceStarted&) = default;
};

struct MaintenanceOver {
  friend bool operator==(const MaintenanceOver&, const MaintenanceOver&) = default;
};

// A newly published launcher release.
struct LauncherUpdate {
  std::string version;
  friend bool operator==(const LauncherUpdate&, const LauncherUpdate&) = default;
};

// In wire-tag order: "update_available", "maintenance_started", "maintenance_over", "launcher_update".
using Event = std::variant<UpdateAvailable, MaintenanceStarted, MaintenanceOver, LauncherUpdate>;

// Reads the text of one text frame: exactly one JSON object whose key "event" holds the tag and
// whose sibling key holds the variant's field (other keys are skipped, but must be well-formed).
// Arrays are refused, as is every other kind of value. A refusal found while walking the text
// carries its position; a refusal about the variant's field carries none.
[[nodiscard]] std::expected<Event, json::Error> read_event(std::string_view text);

// `MaintenanceStarted`, or `UpdateAvailable { build_id: "b-2" }` with the text quoted and escaped.
[[nodiscard]] std::string debug_form(const Event& event);

}  // namespace tarn::events

#endif  // TARN_EVENTS_EVENT_HPP_
