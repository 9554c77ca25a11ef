#include "app/start_decision.hpp"

#include <chrono>

namespace tarn::app {

WallTime wall_time_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch < std::chrono::system_clock::duration::zero()) return {};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return {static_cast<std::uint64_t>(seconds), true};
}

StartKind decide_start(const std::optional<selfupdate::Marker>& marker, std::string_view running_version,
                       bool old_exe_exists, bool runs_installed, WallTime now) {
  if (!marker || !old_exe_exists) return StartKind::kOrdinary;
  if (marker->version != running_version) {
    // The installed copy is the release that this marker's update put in place, and it reports
    // another version: no start of it will ever confirm the update, so waiting only loops. A
    // launcher started from elsewhere may be a second start during a healthy update.
    return runs_installed && !marker->started ? StartKind::kRollBack : StartKind::kOrdinary;
  }
  if (marker->started || !now.valid) return StartKind::kFreshUpdate;
  const std::uint64_t age = now.seconds > marker->written ? now.seconds - marker->written : 0;
  return age > kUnconfirmedGraceSeconds ? StartKind::kRollBack : StartKind::kFreshUpdate;
}

}  // namespace tarn::app
