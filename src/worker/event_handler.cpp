/*
 * Routes each stream signal. A refused token becomes a RenewSession job, and each event is matched
 * by its type at compile time to a job, a window message or both. Jobs go through send_job, which
 * logs instead of failing when the worker has stopped taking them.
 */
#include "worker/event_handler.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include "logging/log.hpp"
#include "selfupdate/marker.hpp"
#include "tarn/config.hpp"
#include "worker/log_target.hpp"

namespace tarn::worker {
namespace {

void send_job(const Sender<Job>& jobs, Job job) {
  if (!jobs.send(std::move(job))) TARN_LOG_WARN(kLogTarget, "worker gone; event dropped");
}

}  // namespace

void EventHandler::handle(events::StreamSignal signal) {
  if (std::holds_alternative<events::TokenRefused>(signal)) {
    send_job(jobs, Job{Job::RenewSession{}});
    return;
  }
  std::visit(
      [this]<class E>(E& event) {
        if constexpr (std::is_same_v<E, events::UpdateAvailable>) {
          send_job(jobs, Job{Job::BuildAnnounced{std::move(event.build_id)}});
        } else if constexpr (std::is_same_v<E, events::MaintenanceStarted>) {
          ui.send(UiMessage{UiMessage::Maintenance{true}});
        } else if constexpr (std::is_same_v<E, events::MaintenanceOver>) {
          ui.send(UiMessage{UiMessage::Maintenance{false}});
          send_job(jobs, Job{Job::Refresh{}});
        } else {
          // Any event type not handled by the branches above fails this static_assert at compile
          // time instead of being treated as a launcher update.
          static_assert(std::is_same_v<E, events::LauncherUpdate>);
          // Read afresh for every announcement: a confirmation may have removed it meanwhile.
          const std::optional<std::string> failed =
              launcher_dir ? selfupdate::failed_version(*launcher_dir) : std::nullopt;
          // No announcement is shown for the version already running, nor for the version recorded
          // as failed, so that version is not offered again.
          if (event.version == config::kLauncherVersion) return;
          if (failed && *failed == event.version) return;
          ui.send(UiMessage{UiMessage::LauncherAvailable{std::move(event.version)}});
        }
      },
      std::get<events::Event>(signal));
}

}  // namespace tarn::worker
