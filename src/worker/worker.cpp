/*
 * Runs the worker thread's jobs: run takes each job from the channel in order and skips it once a
 * new launcher has taken over. Otherwise run brackets the job with Busy(true) before it and
 * JobDone then Busy(false) after it, and handle chooses the Worker method by the job's
 * alternative. Update and Repair run while the data folder's lock is held.
 */
#include "worker/worker.hpp"

#include <concepts>
#include <thread>
#include <utility>

#include "logging/log.hpp"
#include "worker/data_lock.hpp"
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
          // The named local keeps the lock's result alive until the branch ends, which is after
          // update has returned.
          const auto lock = lock_data_folder(lock_file, ui);
          update(/*keep_complete=*/true);
        } else if constexpr (std::same_as<Arm, Job::Repair>) {
          const auto lock = lock_data_folder(lock_file, ui);
          repair();
        } else if constexpr (std::same_as<Arm, Job::RenewSession>) {
          (void)open_session();
        } else {
          // Every remaining alternative must be SelfUpdate, so a new Job alternative without its
          // own branch fails to compile.
          static_assert(std::same_as<Arm, Job::SelfUpdate>);
          self_update();
        }
      },
      job.kind);
}

void run(Receiver<Job> jobs, Worker worker) {
  while (std::optional<Job> job = jobs.receive()) {
    // The new launcher writes the data folder now, and a second event thread must not start;
    // this process only waits for its window to close.
    if (worker.handed_over) {
      TARN_LOG_DEBUG(kLogTarget, "job dropped after hand-over", logging::debug("cmd", job->debug()));
      continue;
    }
    TARN_LOG_DEBUG(kLogTarget, "job", logging::debug("cmd", job->debug()));
    worker.ui.send(UiMessage{UiMessage::Busy{true}});
    worker.handle(std::move(*job));
    // JobDone comes before Busy(false), so the window clears its progress display before the job's
    // busy flag drops.
    worker.ui.send(UiMessage{UiMessage::JobDone{}});
    worker.ui.send(UiMessage{UiMessage::Busy{false}});
  }
}

}  // namespace tarn::worker
