/*
 * Runs once per window start. It marks a pending launcher update as started, builds the job and
 * message channels and the Worker state, then starts the worker thread through the given starter
 * and queues its first job. The window gets back its own ends of the channels and a separately
 * resolved set of install paths. The marker is rewritten before the thread starts, so the worker's
 * later confirmation already finds it marked.
 */
#include "app/start_worker.hpp"

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "logging/log.hpp"
#include "platform/thread_name.hpp"
#include "selfupdate/file_steps.hpp"
#include "selfupdate/launcher_files.hpp"
#include "selfupdate/marker.hpp"

namespace tarn::app {
namespace {

namespace fs = std::filesystem;

// What makes the next start (or the worker's confirmation) see the update as started.
void mark_started(const fs::path& launcher_dir) {
  auto marker = selfupdate::read_marker(launcher_dir);
  // With no marker, or one already started, nothing is written, so repeated calls rewrite the file
  // at most once.
  if (!marker || marker->started) return;
  marker->started = true;
  if (auto written = selfupdate::write_atomic(launcher_dir / selfupdate::kUpdatePending, marker->to_json());
      !written) {
    TARN_LOG_WARN("tarn_launcher::selfupdate", "could not mark the new launcher as started",
                  logging::display("error", written.error().display()));
  }
}

}  // namespace

std::expected<void, std::error_code> start_worker_thread(worker::Receiver<worker::Job> jobs,
                                                         worker::Worker worker) {
  try {
    std::thread([jobs = std::move(jobs), worker = std::move(worker)]() mutable {
      platform::set_current_thread_name("worker");
      worker::run(std::move(jobs), std::move(worker));
    }).detach();
  } catch (const std::system_error& e) {
    return std::unexpected(e.code());
  }
  return {};
}

std::expected<AppParts, std::error_code> start_worker(AppInputs inputs, worker::RepaintRequest repaint,
                                                      const WorkerThreadStarter& start_thread) {
  if (inputs.just_updated && inputs.launcher_dir) mark_started(*inputs.launcher_dir);

  auto [job_tx, job_rx] = worker::channel<worker::Job>();
  auto [ui_tx, ui_rx] = worker::channel<worker::UiMessage>();
  std::optional<launcher_proto::InstallPaths> worker_paths;
  // A missing data folder is only logged: the worker still starts, with no paths.
  if (auto paths = launcher_proto::InstallPaths::from_data_dir()) {
    worker_paths = std::move(*paths);
  } else {
    TARN_LOG_ERROR("tarn_launcher::worker", "no data folder",
                   logging::display("error", paths.error().display()));
  }
  auto lock_file = launcher_proto::lock_file();
  // `.jobs = job_tx` copies the sender, so the worker can queue jobs for itself while the window
  // keeps the original.
  worker::Worker state{
      .ui = {.tx = std::move(ui_tx), .repaint = std::move(repaint)},
      .jobs = job_tx,
      .client = std::move(inputs.client),
      .launcher_dir = std::move(inputs.launcher_dir),
      .paths = std::move(worker_paths),
      .lock_file = lock_file ? std::optional(std::move(*lock_file)) : std::nullopt,
      .just_updated = inputs.just_updated,
  };
  // On failure the local senders and receivers go out of scope here, closing both channels unused.
  if (auto started = start_thread(std::move(job_rx), std::move(state)); !started) {
    return std::unexpected(started.error());
  }

  // A refused send is logged but does not fail the start, since the thread is already running.
  if (!job_tx.send(worker::Job{worker::Job::Start{}})) {
    TARN_LOG_ERROR("tarn_launcher", "worker did not take the start job");
  }
  auto window_paths = launcher_proto::InstallPaths::from_data_dir();
  return AppParts{
      .job_tx = std::move(job_tx),
      .ui_rx = std::move(ui_rx),
      .paths = window_paths ? std::optional(std::move(*window_paths)) : std::nullopt,
  };
}

}  // namespace tarn::app
