#include "logging/log.hpp"
#include "service/signed_fetch.hpp"
#include "worker/log_target.hpp"
#include "worker/service_failure.hpp"
#include "worker/worker.hpp"

namespace tarn::worker {

// TODO(refresh): a placeholder that only fetches the build manifest and reports a failure. The
// refresh job replaces it: validating and keeping the manifest, comparing it with the installed
// build, and the status, NewVersion and Refreshed messages.
void Worker::refresh() {
  if (!service::session_token(session)) return;
  if (!paths) {
    ui.send(UiMessage{UiMessage::Error{"The data folder is not available."}});
    return;
  }
  ui.send(UiMessage{UiMessage::Status{"Checking for game updates..."}});
  auto fetched = with_session_renewal([this](const std::optional<std::string>& token) {
    return service::fetch_build_manifest(client, token);
  });
  if (!fetched) {
    const service::ServiceError& error = fetched.error();
    TARN_LOG_WARN(kLogTarget, "build manifest", logging::display("error", error.display()));
    send_service_failure(ui, error);
  }
}

}  // namespace tarn::worker
