#include <variant>

#include "logging/log.hpp"
#include "service/signed_fetch.hpp"
#include "service/user_message.hpp"
#include "worker/log_target.hpp"
#include "worker/worker.hpp"

namespace tarn::worker {

// The launcher check first: without an answer there is no point in a session. Any other failure
// of the check only costs the launcher update; the game goes on.
void Worker::start() {
  ui.send(UiMessage{UiMessage::Status{"Checking for launcher updates..."}});
  auto release = service::fetch_launcher_manifest(client);
  if (!release) {
    const service::ServiceError& error = release.error();
    if (const auto* unreachable = std::get_if<service::ServiceError::Unreachable>(&error.kind)) {
      TARN_LOG_WARN(kLogTarget, "launcher manifest", logging::display("error", unreachable->text));
      ui.send(UiMessage{UiMessage::Error{service::user_message(error)}});
      return;
    }
    TARN_LOG_ERROR(kLogTarget, "launcher manifest", logging::display("error", error.display()));
  }
  if (release && confirm_and_update_launcher(*release)) return;
  if (open_session()) refresh();
}

}  // namespace tarn::worker
