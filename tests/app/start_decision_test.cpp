/*
 * Checks decide_start as a decision table. From the pending marker, whether the old executable
 * exists, whether the launcher runs from its installed copy, and the wall clock, it must pick an
 * ordinary start, a fresh update to confirm, or a roll-back. Each row is one case, traced under
 * its name.
 */
#include "app/start_decision.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace tarn::app {
namespace {

using selfupdate::Marker;

// The version decide_start compares against the marker's; the marker helper names it unless a case
// gives another.
constexpr std::string_view kRunning = "1.2.0-0a1b2c3d";
constexpr std::uint64_t kNow = 1'800'000'000;

// Only the first argument, the written time, and the started flag vary across cases; the second
// version string is the same for all.
Marker marker(std::uint64_t written, bool started = false, std::string version = std::string(kRunning)) {
  return Marker{std::move(version), "1.1.0-99999999", written, started};
}

TEST(DecideStart, TheMarkerDecisionTable) {
  struct Case {
    std::string_view name;
    std::optional<Marker> marker;
    bool old_exe_exists;
    bool runs_installed;  // from the launcher folder's tarn-launcher.exe
    WallTime now;
    StartKind expected;
  };
  const WallTime now{kNow, true};
  // A clock reporting 0 with the flag false, which the table treats as earlier than 1970.
  const WallTime before_1970{0, false};
  const std::string other = "1.3.0-0a1b2c3d";
  // With an unstarted marker for the running version and the old executable present, age decides.
  // kNow - 120 is 120 seconds old and fresh, while kNow - 121 rolls back. A future written time,
  // including UINT64_MAX, or a clock before 1970 counts as fresh. A version mismatch, even one
  // only of letter case or a trailing line end, rolls back when run from the installed copy. It is
  // ordinary when run from elsewhere, once started, or without an old executable.
  const Case cases[] = {
      {"no marker", std::nullopt, true, true, now, StartKind::kOrdinary},
      // The installed release reports another version than its update's: it never confirms.
      {"another version, run from the installed copy", marker(kNow - 1000, false, other), true, true, now,
       StartKind::kRollBack},
      {"another version, written just now", marker(kNow, false, other), true, true, now,
       StartKind::kRollBack},
      {"another version, with a clock before 1970", marker(0, false, other), true, true, before_1970,
       StartKind::kRollBack},
      {"a version that differs only in case", marker(kNow - 1000, false, "1.2.0-0A1B2C3D"), true, true, now,
       StartKind::kRollBack},
      {"the running version with a line end", marker(kNow - 1000, false, std::string(kRunning) + "\n"), true,
       true, now, StartKind::kRollBack},
      // A second start from elsewhere during a healthy update leaves it alone.
      {"another version, run from elsewhere", marker(kNow - 1000, false, other), true, false, now,
       StartKind::kOrdinary},
      {"a version that differs only in case, run from elsewhere",
       marker(kNow - 1000, false, "1.2.0-0A1B2C3D"), true, false, now, StartKind::kOrdinary},
      {"another version, already started", marker(kNow - 1000, true, other), true, true, now,
       StartKind::kOrdinary},
      {"another version without old executable", marker(kNow - 1000, false, other), false, true, now,
       StartKind::kOrdinary},
      {"no old executable", marker(kNow - 1000), false, true, now, StartKind::kOrdinary},
      {"written just now", marker(kNow), true, true, now, StartKind::kFreshUpdate},
      {"written 120 seconds ago", marker(kNow - 120), true, true, now, StartKind::kFreshUpdate},
      {"written 121 seconds ago", marker(kNow - 121), true, true, now, StartKind::kRollBack},
      {"written 121 seconds ago, run from elsewhere", marker(kNow - 121), true, false, now,
       StartKind::kRollBack},
      {"written at 0", marker(0), true, true, now, StartKind::kRollBack},
      {"started, written a day ago", marker(kNow - 86'400, true), true, true, now, StartKind::kFreshUpdate},
      {"written in the future", marker(kNow + 86'400), true, true, now, StartKind::kFreshUpdate},
      {"written at the end of time", marker(UINT64_MAX), true, true, now, StartKind::kFreshUpdate},
      {"a clock before 1970", marker(0), true, true, before_1970, StartKind::kFreshUpdate},
      {"started, with a clock before 1970", marker(0, true), true, true, before_1970,
       StartKind::kFreshUpdate},
      {"a clock before 1970 without old executable", marker(0), false, true, before_1970,
       StartKind::kOrdinary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same kRunning goes into every call, so only the row's own fields change the outcome.
    EXPECT_EQ(decide_start(c.marker, kRunning, c.old_exe_exists, c.runs_installed, c.now), c.expected);
  }
}

}  // namespace
}  // namespace tarn::app
