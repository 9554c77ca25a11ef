#include "worker/worker.hpp"

#include <concepts>
#include <thread>
#include <utility>

#include "logging/log.hpp"
#include "worker/log_target.hpp"

namespace tarn::worker {

void sleep_for(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

void Worker::handle(Job job) {
  std::visit(
      [this]<class Arm>(Arm& arm) {
        if constexpr (std::same_as<Arm, Job::Start>) {
          start();
        } else if constexpr (std::same_as<Arm, Job::Refresh>) {
          refresh();
        } else if constexpr (std::same_as<Arm, Job::BuildAnnounced>) {
          build_announced(arm.build_id);
        } else if constexpr (std::same_as<Arm, Job::Update>) {
          update();
        } else if constexpr (std::same_as<Arm, Job::Repair>) {
          repair();
        } else if constexpr (std::same_as<Arm, Job::RenewSession>) {
          (void)open_session();
        } else {
          // SelfUpdate: not built yet; it does nothing.
        }
      },
      job.kind);
}

void run(Receiver<Job> jobs, Worker worker) {
  while (std::optional<Job> job = jobs.receive()) {
    TARN_LOG_DEBUG(kLogTarget, "job", logging::debug("cmd", job->debug()));
    worker.ui.send(UiMessage{UiMessage::Busy{true}});
    worker.handle(std::move(*job));
    worker.ui.send(UiMessage{UiMessage::JobDone{}});
    worker.ui.send(UiMessage{UiMessage::Busy{false}});
  }
}

}  // namespace tarn::worker
