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
                       bool old_exe_exists, WallTime now) {
  if (!marker || marker->version != running_version || !old_exe_exists) return StartKind::kOrdinary;
  if (marker->started || !now.valid) return StartKind::kFreshUpdate;
  const std::uint64_t age = now.seconds > marker->written ? now.seconds - marker->written : 0;
  return age > kUnconfirmedGraceSeconds ? StartKind::kRollBack : StartKind::kFreshUpdate;
}

}  // namespace tarn::app
