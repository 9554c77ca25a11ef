#include <utility>
#include <variant>

#include "logging/log.hpp"
#include "service/session_request.hpp"
#include "worker/log_target.hpp"
#include "worker/service_failure.hpp"
#include "worker/worker.hpp"

namespace tarn::worker {

bool needs_renewal(const service::ServiceError& error) {
  const auto* refusal = error.service();
  return refusal != nullptr && (refusal->status == 401 || refusal->code == "session_invalid");
}

bool Worker::open_session() {
  auto opened = service::request_session(client);
  if (!opened) {
    const service::ServiceError& error = opened.error();
    TARN_LOG_WARN(kLogTarget, "session", logging::display("error", error.display()));
    if (send_service_failure(ui, error)) raised_maintenance = true;
    return false;
  }
  lower_own_maintenance();
  TARN_LOG_INFO(kLogTarget, "session opened", logging::display("channel", opened->channel),
                logging::number("expires_in_s", opened->expires_in_s));
  session.replace(std::move(opened->token));
  if (!events_stop) start_event_thread_once();
  return true;
}

// Nothing else would lower a banner raised before the event stream was connected.
void Worker::lower_own_maintenance() {
  if (!raised_maintenance) return;
  raised_maintenance = false;
  ui.send(UiMessage{UiMessage::Maintenance{false}});
}

// A running event thread picks a new token up from the slot at its next connection, so one
// thread per worker is enough; a thread that failed to start is tried again at the next opening.
void Worker::start_event_thread_once() {
  events::StopFlag stop;
  auto started = start_events(EventThreadArgs{.jobs = jobs,
                                              .ui = ui,
                                              .launcher_dir = launcher_dir,
                                              .base_url = client.base_url,
                                              .session = session,
                                              .stop = stop});
  if (!started) {
    TARN_LOG_ERROR(kLogTarget, "could not start the event thread",
                   logging::display("error", started.error().message()));
    return;
  }
  events_stop = std::move(stop);
}

}  // namespace tarn::worker
