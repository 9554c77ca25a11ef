// The event thread's link to the worker and the window: turns every signal of the stream into
// jobs and window messages. Runs on the event thread only and never touches the worker's state.
#ifndef TARN_WORKER_EVENT_HANDLER_HPP_
#define TARN_WORKER_EVENT_HANDLER_HPP_

#include <filesystem>
#include <optional>

#include "events/stream_signal.hpp"
#include "worker/channel.hpp"
#include "worker/job.hpp"
#include "worker/ui_sender.hpp"

namespace tarn::worker {

struct EventHandler {
  Sender<Job> jobs;
  UiSender ui;
  std::optional<std::filesystem::path> launcher_dir;  // absent without a data folder

  // Never fails towards the caller: a job the worker can no longer take is logged and dropped.
  void handle(events::StreamSignal signal);
};

}  // namespace tarn::worker

#endif  // TARN_WORKER_EVENT_HANDLER_HPP_
