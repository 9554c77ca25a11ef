/*
 * Worker jobs that compare the published build with the installed one. refresh fetches the build
 * manifest, renewing the session if needed, validates it, tells the window the state and stores
 * the manifest. update runs a refresh, installs that manifest when needed and then refreshes
 * again. build_announced refreshes unless the announced build is already installed and already
 * held.
 */
#include <fmt/format.h>

#include "install/rules.hpp"
#include "install/store.hpp"
#include "install/verify.hpp"
#include "logging/log.hpp"
#include "service/signed_fetch.hpp"
#include "worker/log_target.hpp"
#include "worker/service_failure.hpp"
#include "worker/worker.hpp"

namespace tarn::worker {

void Worker::refresh() {
  // Without a session token nothing is fetched and nothing is sent to the window.
  if (!service::session_token(session)) return;
  if (!paths) {
    ui.send(UiMessage{UiMessage::Error{"The data folder is not available."}});
    return;
  }
  const launcher_proto::InstallPaths where = *paths;
  ui.send(UiMessage{UiMessage::Status{"Checking for game updates..."}});

  auto fetched = with_session_renewal([this](const std::optional<std::string>& token) {
    return service::fetch_build_manifest(client, token);
  });
  if (!fetched) {
    const service::ServiceError& error = fetched.error();
    TARN_LOG_WARN(kLogTarget, "build manifest", logging::display("error", error.display()));
    // This line only sets raised_maintenance; the next successful fetch calls
    // lower_own_maintenance.
    if (send_service_failure(ui, error)) raised_maintenance = true;
    return;
  }
  lower_own_maintenance();
  if (auto valid = install::validate_manifest(*fetched); !valid) {
    TARN_LOG_ERROR(kLogTarget, "build manifest", logging::display("error", valid.error().display()));
    ui.send(UiMessage{UiMessage::Error{"The published game version is broken. Try again later."}});
    return;
  }

  std::optional<std::string> installed = install::read_build_id(where.current);
  bool ready = false;
  std::string status;
  if (!installed) {
    status = "The game is not installed yet.";
  } else if (*installed == fetched->build_id && install::build_complete(*fetched, where.builds)) {
    status = "Ready to play.";
    ready = true;
  } else {
    status = fmt::format("Version {} is available.", fetched->version);
  }
  ui.send(UiMessage{UiMessage::Status{std::move(status)}});
  // NewVersion is true only for an installed build that is not ready. A first install is told
  // through the status text instead.
  ui.send(UiMessage{UiMessage::NewVersion{installed.has_value() && !ready}});
  ui.send(UiMessage{UiMessage::Refreshed{*fetched, std::move(installed), ready}});
  // The manifest is stored last, so a fetch that failed or was invalid leaves the earlier manifest
  // for update to use.
  manifest = std::move(*fetched);
}

void Worker::update(bool keep_complete) {
  if (!paths) return;
  const launcher_proto::InstallPaths where = *paths;
  refresh();
  // The manifest this refresh stored, or an earlier one when this refresh failed.
  if (!manifest) return;
  const launcher_proto::BuildManifest target = *manifest;
  // With keep_complete, the install is skipped when current already names the target and its
  // folder is complete. Without it, the target is installed even when it is current, and its
  // folder is assembled and moved into place again.
  if (keep_complete && install::read_build_id(where.current) == target.build_id &&
      install::build_complete(target, where.builds))
    return;
  ui.send(UiMessage{UiMessage::Status{fmt::format("Installing version {}...", target.version)}});
  if (auto installed = install(target, where, {}); !installed) {
    ui.send(UiMessage{UiMessage::Error{std::move(installed.error())}});
    return;
  }
  // The second refresh sends the new state to the window. If the install failed, only the Error
  // was sent.
  refresh();
}

// The completeness of the build folder is not checked here: an announcement of the build that is
// installed and held changes nothing the player can see.
void Worker::build_announced(std::string_view build_id) {
  if (paths) {
    const std::optional<std::string> installed = install::read_build_id(paths->current);
    if (installed && *installed == build_id && manifest && manifest->build_id == build_id) return;
  }
  refresh();
}

}  // namespace tarn::worker
