// The launcher's self-update on the worker thread: applying a release, the launcher part of
// Start and the SelfUpdate job.
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>

#include "fetch/download.hpp"
#include "fetch/store_file.hpp"
#include "logging/log.hpp"
#include "platform/process.hpp"
#include "selfupdate/file_steps.hpp"
#include "selfupdate/launcher_files.hpp"
#include "selfupdate/marker.hpp"
#include "service/check_status.hpp"
#include "service/signed_fetch.hpp"
#include "service/user_message.hpp"
#include "tarn/config.hpp"
#include "worker/data_lock.hpp"
#include "worker/log_target.hpp"
#include "worker/progress.hpp"
#include "worker/worker.hpp"

namespace tarn::worker {
namespace {

namespace fs = std::filesystem;

// The version built into this launcher. It is compared with the release to decide whether to
// update, and it is written into the marker as from_version.
constexpr std::string_view kRunningVersion = config::kLauncherVersion;

// Fetches the release into `tarn-launcher.download`, through its part file. Sends one Progress
// per accepted chunk.
std::expected<void, service::ServiceError> download_release(service::ServiceClient& client,
                                                            const UiSender& ui, const fs::path& launcher_dir,
                                                            const launcher_proto::LauncherManifest& release) {
  // The release is bounded like a store file: two minutes plus a second per 50,000 bytes.
  auto sent = client.http_client.send({.url = client.base_url + "/download/tarn-launcher.exe",
                                       .timeout = fetch::store_file_timeout(release.size)});
  // A transport failure or a status that is not accepted returns before any file is written, so
  // the launcher folder stays unchanged.
  if (!sent) return std::unexpected(service::ServiceError::from(sent.error()));
  auto accepted = service::check_status(std::move(*sent));
  if (!accepted) return std::unexpected(std::move(accepted.error()));

  // This reporter reads the default steady clock, not the worker's injected `now`.
  ProgressReporter progress = ProgressReporter::start(ui, "Downloading the launcher", 0, release.size);
  progress.throttled = false;
  auto downloaded = fetch::download_to_file(
      std::move(*accepted), launcher_dir / selfupdate::kDownload, launcher_dir / selfupdate::kDownloadPart,
      release.size, release.sha256, [&progress](std::uint64_t bytes) { progress.report(bytes); });
  // Every download failure, local or from the network, reaches the caller as a Bad service error
  // that carries its display text.
  if (!downloaded)
    return std::unexpected(service::ServiceError{service::ServiceError::Bad{downloaded.error().display()}});
  return {};
}

// A system clock set before the epoch gives 0 instead of wrapping to a huge unsigned value.
std::uint64_t seconds_since_epoch() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

// The swap and the marker. A failed marker write undoes the swap, so that no launcher starts
// without its marker; a failed swap is left for the clean-up at the next start.
std::expected<void, selfupdate::SelfUpdateError> install_release(
    const fs::path& launcher_dir, const launcher_proto::LauncherManifest& release, std::uint64_t written) {
  if (auto swapped = selfupdate::swap_in(launcher_dir); !swapped) return swapped;
  const selfupdate::Marker marker{.version = release.version,
                                  .from_version = std::string(kRunningVersion),
                                  .written = written,
                                  .started = false};
  auto marked = selfupdate::write_atomic(launcher_dir / selfupdate::kUpdatePending, marker.to_json());
  // The result of roll_back is not checked; the caller sees the marker's error.
  if (!marked) selfupdate::roll_back(launcher_dir);
  return marked;
}

}  // namespace

// Runs the whole hand-over under the data-folder lock: download, then the swap with its marker,
// then starting the new launcher. With no launcher folder it returns false and does nothing. Each
// failure sends an Error and returns false; a failure to start the new launcher also rolls the
// swap back. On success, exchange empties events_stop so the stop flag is set only once.
// handed_over is then set, the window is told to close, and the new process is released rather
// than waited on.
bool Worker::apply_launcher_update(const launcher_proto::LauncherManifest& release) {
  if (!launcher_dir) return false;
  const fs::path& dir = *launcher_dir;
  const auto lock = lock_data_folder(lock_file, ui);
  TARN_LOG_INFO(kLogTarget, "updating the launcher", logging::text("from", kRunningVersion),
                logging::display("to", release.version));
  ui.send(UiMessage{UiMessage::Status{fmt::format("Updating the launcher to {}...", release.version)}});

  if (auto downloaded = download_release(client, ui, dir, release); !downloaded) {
    const service::ServiceError& error = downloaded.error();
    TARN_LOG_ERROR(kLogTarget, "launcher download", logging::display("error", error.display()));
    ui.send(UiMessage{UiMessage::Error{"The launcher update failed: " + service::user_message(error)}});
    return false;
  }

  if (auto installed = install_release(dir, release, seconds_since_epoch()); !installed) {
    TARN_LOG_ERROR(kLogTarget, "applying the launcher update",
                   logging::display("error", installed.error().display()));
    ui.send(UiMessage{UiMessage::Error{"The launcher update could not be installed."}});
    return false;
  }

  auto started = platform::start_process({.program = dir / selfupdate::kLauncherExe});
  if (!started) {
    TARN_LOG_ERROR(kLogTarget, "starting the new launcher",
                   logging::display("error", started.error().message()));
    selfupdate::roll_back(dir);
    ui.send(UiMessage{UiMessage::Error{"The new launcher could not be started; keeping this one."}});
    return false;
  }
  TARN_LOG_INFO(kLogTarget, "new launcher started", logging::number("pid", started->id()));
  if (auto stop = std::exchange(events_stop, std::nullopt)) stop->set();
  handed_over = true;
  ui.send(UiMessage{UiMessage::Close{}});
  started->release();
  return true;
}

// The launcher part of Start. When just_updated is set, the confirmed update is cleaned up under
// the lock if there is a launcher folder, and the flag is cleared either way so this happens once.
// A release equal to the running version, or equal to the version recorded as having failed, is
// not applied. Any other release is applied, and that result is returned.
bool Worker::confirm_and_update_launcher(const launcher_proto::LauncherManifest& release) {
  if (just_updated) {
    if (launcher_dir) {
      const auto lock = lock_data_folder(lock_file, ui);
      selfupdate::remove_confirmed_update(*launcher_dir, sleep);
      TARN_LOG_INFO(kLogTarget, "launcher update confirmed", logging::text("version", kRunningVersion));
    }
    just_updated = false;
  }
  const auto failed = launcher_dir ? selfupdate::failed_version(*launcher_dir) : std::nullopt;
  if (release.version == kRunningVersion) return false;
  if (failed == release.version) {
    TARN_LOG_WARN(kLogTarget, "skipping the launcher version that failed to start before",
                  logging::display("version", release.version));
    return false;
  }
  return apply_launcher_update(release);
}

// A version that failed to start before is applied all the same: the player asked for it.
void Worker::self_update() {
  // Fetch errors and an up-to-date launcher are reported here. apply_launcher_update sends its own
  // failures, so its result is dropped.
  auto release = service::fetch_launcher_manifest(client);
  if (!release) {
    ui.send(UiMessage{UiMessage::Error{service::user_message(release.error())}});
  } else if (release->version == kRunningVersion) {
    ui.send(UiMessage{UiMessage::Status{"The launcher is up to date."}});
  } else {
    (void)apply_launcher_update(*release);
  }
}

}  // namespace tarn::worker
