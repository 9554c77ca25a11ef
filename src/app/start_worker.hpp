// The worker side of the app creator: the channels, the worker state and its thread.
#ifndef TARN_APP_START_WORKER_HPP_
#define TARN_APP_START_WORKER_HPP_

#include <expected>
#include <functional>
#include <optional>
#include <system_error>

#include "app/app_inputs.hpp"
#include "proto/paths.hpp"
#include "worker/channel.hpp"
#include "worker/job.hpp"
#include "worker/ui_message.hpp"
#include "worker/ui_sender.hpp"
#include "worker/worker.hpp"

namespace tarn::app {

// Starts the thread that runs worker::run with `jobs` and `worker` and lets it run on its own, or
// returns the system's refusal to start it.
using WorkerThreadStarter = std::function<std::expected<void, std::error_code>(
    worker::Receiver<worker::Job> jobs, worker::Worker worker)>;

// Production's starter: a detached thread named "worker", never joined. It blocks on its job
// channel, which stays open as long as the worker holds its own sender, so it ends only with the
// process, cutting off a job in progress; there is nothing it must flush or close first.
[[nodiscard]] std::expected<void, std::error_code> start_worker_thread(worker::Receiver<worker::Job> jobs,
                                                                       worker::Worker worker);

// What the window state is built from: the window's ends of the two channels and its own paths.
struct AppParts {
  worker::Sender<worker::Job> job_tx;
  worker::Receiver<worker::UiMessage> ui_rx;
  std::optional<launcher_proto::InstallPaths> paths;  // absent without a data folder
};

// Marks a fresh update's marker started (when `inputs.just_updated` and the launcher folder is
// known), creates the job and message channels, builds the Worker from `inputs` with a new empty
// SessionSlot and `repaint` in its UiSender, starts it with `start_thread` and sends it Start
// ahead of any job of the window. Records: warn "could not mark the new launcher as started"
// (target "tarn_launcher::selfupdate"), error "no data folder" (target "tarn_launcher::worker"),
// error "worker did not take the start job" (target "tarn_launcher"). Fails only with the error of
// `start_thread`; then nothing is sent and the channels are dropped. Window thread, once.
[[nodiscard]] std::expected<AppParts, std::error_code> start_worker(
    AppInputs inputs, worker::RepaintRequest repaint,
    const WorkerThreadStarter& start_thread = start_worker_thread);

}  // namespace tarn::app

#endif  // TARN_APP_START_WORKER_HPP_
