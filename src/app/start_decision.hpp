// What the update files in the launcher folder make of this start: an ordinary one, a fresh
// launcher update still to be confirmed, or an update that never confirmed and is rolled back.
#ifndef TARN_APP_START_DECISION_HPP_
#define TARN_APP_START_DECISION_HPP_

#include <cstdint>
#include <optional>
#include <string_view>

#include "selfupdate/marker.hpp"

namespace tarn::app {

// The system clock in whole seconds since 1970-01-01 00:00 UTC.
struct WallTime {
  std::uint64_t seconds = 0;  // 0 when the clock reads earlier
  bool valid = false;         // whether the clock reads 1970 or later at all
};

// The system clock now. Any thread.
[[nodiscard]] WallTime wall_time_now();

enum class StartKind : std::uint8_t {
  kOrdinary,     // clean up earlier updates and install the launcher into the data folder
  kFreshUpdate,  // a new launcher that the worker confirms once the service answers
  kRollBack,     // a new launcher that never started its window in time: give way to the old one
};

// How long a new launcher has to open its window before the next start rolls it back.
inline constexpr std::uint64_t kUnconfirmedGraceSeconds = 120;

// The marker decision. A candidate fresh update has a marker naming `running_version` (compared
// byte for byte) and a `tarn-launcher.old.exe` beside it. A candidate not yet started whose
// marker was written more than kUnconfirmedGraceSeconds before `now` (a marker written in the
// future is 0 seconds old, and a clock before 1970 never rolls back) is rolled back; any other
// candidate is a fresh update. A marker not yet started that names another version beside
// `tarn-launcher.old.exe` is rolled back at once when this process `runs_installed` (from the
// launcher folder's `tarn-launcher.exe`); from elsewhere it is ordinary. Everything else is
// ordinary. Pure.
[[nodiscard]] StartKind decide_start(const std::optional<selfupdate::Marker>& marker,
                                     std::string_view running_version, bool old_exe_exists,
                                     bool runs_installed, WallTime now);

}  // namespace tarn::app

#endif  // TARN_APP_START_DECISION_HPP_
