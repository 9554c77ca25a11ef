#include "app/start_decision.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace tarn::app {
namespace {

using selfupdate::Marker;

constexpr std::string_view kRunning = "1.2.0-0a1b2c3d";
constexpr std::uint64_t kNow = 1'800'000'000;

Marker marker(std::uint64_t written, bool started = false, std::string version = std::string(kRunning)) {
  return Marker{std::move(version), "1.1.0-99999999", written, started};
}

TEST(DecideStart, TheMarkerDecisionTable) {
  struct Case {
    std::string_view name;
    std::optional<Marker> marker;
    bool old_exe_exists;
    WallTime now;
    StartKind expected;
  };
  const WallTime now{kNow, true};
  const Case cases[] = {
      {"no marker", std::nullopt, true, now, StartKind::kOrdinary},
      {"another version", marker(kNow - 1000, false, "1.3.0-0a1b2c3d"), true, now, StartKind::kOrdinary},
      {"a version that differs only in case", marker(kNow - 1000, false, "1.2.0-0A1B2C3D"), true, now,
       StartKind::kOrdinary},
      {"the running version with a line end", marker(kNow - 1000, false, std::string(kRunning) + "\n"), true,
       now, StartKind::kOrdinary},
      {"no old executable", marker(kNow - 1000), false, now, StartKind::kOrdinary},
      {"written just now", marker(kNow), true, now, StartKind::kFreshUpdate},
      {"written 120 seconds ago", marker(kNow - 120), true, now, StartKind::kFreshUpdate},
      {"written 121 seconds ago", marker(kNow - 121), true, now, StartKind::kRollBack},
      {"written at 0", marker(0), true, now, StartKind::kRollBack},
      {"started, written a day ago", marker(kNow - 86'400, true), true, now, StartKind::kFreshUpdate},
      {"written in the future", marker(kNow + 86'400), true, now, StartKind::kFreshUpdate},
      {"written at the end of time", marker(UINT64_MAX), true, now, StartKind::kFreshUpdate},
      {"a clock before 1970", marker(0), true, WallTime{0, false}, StartKind::kFreshUpdate},
      {"started, with a clock before 1970", marker(0, true), true, WallTime{0, false},
       StartKind::kFreshUpdate},
      {"a clock before 1970 without old executable", marker(0), false, WallTime{0, false},
       StartKind::kOrdinary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decide_start(c.marker, kRunning, c.old_exe_exists, c.now), c.expected);
  }
}

}  // namespace
}  // namespace tarn::app
