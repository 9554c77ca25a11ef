// Starting the event-stream thread, injectable so that tests see what it is given.
#ifndef TARN_WORKER_EVENT_THREAD_HPP_
#define TARN_WORKER_EVENT_THREAD_HPP_

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "events/stop_flag.hpp"
#include "service/session_slot.hpp"
#include "worker/channel.hpp"
#include "worker/job.hpp"
#include "worker/ui_sender.hpp"

namespace tarn::worker {

// What the event-stream thread owns, in the order the stream loop takes it: its link to the
// worker and the window (jobs, ui, launcher_dir), where the service is, and the two shared
// pieces it reads.
struct EventThreadArgs {
  Sender<Job> jobs;
  UiSender ui;
  std::optional<std::filesystem::path> launcher_dir;
  std::string base_url;
  service::SessionSlot session;
  events::StopFlag stop;
};

// Starts the thread and lets it run on its own, or returns the system's refusal to start it.
using EventThreadStarter = std::function<std::expected<void, std::error_code>(EventThreadArgs)>;

// Production's starter. Worker thread only.
[[nodiscard]] std::expected<void, std::error_code> start_event_thread(EventThreadArgs args);

}  // namespace tarn::worker

#endif  // TARN_WORKER_EVENT_THREAD_HPP_
