/*
 * Drives the launcher's start-up. It reads the launcher folder and lock path, and decide_start
 * chooses between a rollback, a fresh update and an ordinary start. A rollback that hands over to
 * the restored launcher ends the run with success and opens no window. Any other outcome builds
 * the HTTP client, packs it with the folder and the fresh-update flag into AppInputs, and runs the
 * window with a creator that can move those inputs out once. Failures in the update steps are only
 * logged; only the client and the window can make run fail.
 */
#include "app/run.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/create_app.hpp"
#include "app/http_client.hpp"
#include "app/install_self.hpp"
#include "app/leftovers.hpp"
#include "logging/log.hpp"
#include "platform/file_lock.hpp"
#include "platform/process.hpp"
#include "proto/paths.hpp"
#include "selfupdate/launcher_files.hpp"
#include "selfupdate/marker.hpp"
#include "selfupdate/plain_files.hpp"
#include "selfupdate/roll_back_unconfirmed.hpp"
#include "tarn/config.hpp"

namespace tarn::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTarget = "tarn_launcher";

// How the update files leave the start-up.
enum class Outcome : std::uint8_t {
  kOpenWindow,
  kOpenWindowJustUpdated,  // a fresh update, still to be confirmed
  kHandedOver,             // the restored launcher runs in place of this one
};

// Rolls back and starts the restored launcher. kOpenWindow when either fails, which is logged.
Outcome roll_back_and_hand_over(const fs::path& launcher_dir) {
  // A rollback that fails keeps this launcher running with its window rather than leaving the
  // player with nothing.
  if (auto rolled = selfupdate::roll_back_unconfirmed(launcher_dir); !rolled) {
    TARN_LOG_ERROR(kTarget, "rollback failed; continuing with this launcher",
                   logging::display("error", rolled.error().display()));
    return Outcome::kOpenWindow;
  }
  // The restored launcher is started from the launcher folder's usual exe name.
  auto restored = platform::start_process({.program = launcher_dir / selfupdate::kLauncherExe});
  if (!restored) {
    TARN_LOG_ERROR(kTarget, "starting the restored launcher",
                   logging::display("error", restored.error().message()));
    return Outcome::kOpenWindow;
  }
  restored->release();
  return Outcome::kHandedOver;
}

// The clean-up and the self-install, only while no other launcher holds the data folder's lock:
// no launcher waits before its window opens, and the next start does what is skipped here.
void tidy_launcher_folder(const fs::path& launcher_dir, const std::optional<fs::path>& lock_file,
                          const std::expected<fs::path, std::error_code>& own_exe) {
  // Held in this scope, so a lock that was taken covers both the clean-up and the install.
  std::optional<platform::FileLock> lock;
  if (lock_file) {
    auto tried = platform::FileLock::try_lock(*lock_file);
    // Three cases: the lock is taken and the work runs under it; another launcher holds it and the
    // work is skipped; or locking itself fails, which is warned about and the work runs unlocked.
    if (tried && !*tried) {
      TARN_LOG_INFO(kTarget, "another launcher holds the data folder; clean-up skipped");
      return;
    }
    if (tried) {
      lock = std::move(*tried);
    } else {
      TARN_LOG_WARN(kTarget, "could not lock the data folder", logging::display("path", *lock_file),
                    logging::display("error", tried.error().message()));
    }
  }
  // Leftovers are removed before install_self runs.
  clean_update_leftovers(launcher_dir);
  install_self(launcher_dir, own_exe);
}

// The update files' part of the start-up.
Outcome settle_update_files(const fs::path& launcher_dir, const std::optional<fs::path>& lock_file,
                            const StartupHooks& hooks) {
  // All inputs to the decision are read once, before any file is touched.
  const WallTime now = hooks.clock();
  const auto own_exe = hooks.own_executable();
  const auto marker = selfupdate::read_marker(launcher_dir);
  const bool old_exists = selfupdate::metadata_readable(launcher_dir / selfupdate::kOldExe);
  const bool runs_installed = runs_installed_copy(launcher_dir, own_exe);
  switch (decide_start(marker, config::kLauncherVersion, old_exists, runs_installed, now)) {
    case StartKind::kRollBack:
      TARN_LOG_ERROR(kTarget, "this launcher update never confirmed; rolling back",
                     logging::text("version", config::kLauncherVersion));
      return roll_back_and_hand_over(launcher_dir);
    case StartKind::kFreshUpdate:
      TARN_LOG_INFO(kTarget, "new launcher; confirming once the service answers",
                    logging::text("version", config::kLauncherVersion));
      return Outcome::kOpenWindowJustUpdated;
    case StartKind::kOrdinary:
      // Only an ordinary start tidies the folder; a fresh update leaves its old exe and pending
      // marker in place.
      tidy_launcher_folder(launcher_dir, lock_file, own_exe);
      return Outcome::kOpenWindow;
  }
  // Reached only for a value outside the enumerators; such a value opens the window.
  return Outcome::kOpenWindow;
}

// The toolkit calls its creator once; the inputs move into the app from there, so a second call
// finds nothing left to build from and fails.
AppCreator one_shot_creator(AppInputs inputs, WorkerThreadStarter start_thread) {
  // Shared, so every copy of the returned std::function draws on the one slot of inputs.
  auto held = std::make_shared<std::optional<AppInputs>>(std::move(inputs));
  return [held, start_thread = std::move(start_thread)](
             RepaintRequest repaint) -> std::expected<LauncherApp, std::error_code> {
    // A second call finds the slot empty and fails with operation_not_permitted.
    if (!held->has_value()) return std::unexpected(std::make_error_code(std::errc::operation_not_permitted));
    AppInputs taken = std::move(**held);
    // Moving out of an optional leaves it engaged, so the reset is what marks the inputs as taken.
    held->reset();
    return create_app(std::move(taken), std::move(repaint), start_thread);
  };
}

}  // namespace

std::expected<void, Error> run(const RunWindow& run_window, const StartupHooks& hooks) {
  std::string base_url = launcher_proto::base_url();
  TARN_LOG_INFO(kTarget, "tarn launcher starting", logging::text("version", config::kLauncherVersion),
                logging::text("profile", config::kBuildProfile), logging::display("base", base_url));

  std::optional<fs::path> launcher_dir;
  // Without a launcher folder, the update files are skipped and the start goes straight to the
  // window.
  if (auto dir = launcher_proto::launcher_dir()) launcher_dir = std::move(*dir);
  std::optional<fs::path> lock_file;
  if (auto file = launcher_proto::lock_file()) lock_file = std::move(*file);
  const Outcome outcome =
      launcher_dir ? settle_update_files(*launcher_dir, lock_file, hooks) : Outcome::kOpenWindow;
  // The restored launcher has taken over, so this process ends with no window.
  if (outcome == Outcome::kHandedOver) return {};

  auto client = build_http_client();
  if (!client) return std::unexpected(std::move(client).error());
  AppInputs inputs{
      .client = {.base_url = std::move(base_url),
                 .public_key = std::string(config::kServicePublicKey),
                 .http_client = std::move(*client)},
      .launcher_dir = std::move(launcher_dir),
      .just_updated = outcome == Outcome::kOpenWindowJustUpdated,
  };
  if (auto ran = run_window(one_shot_creator(std::move(inputs), hooks.start_worker_thread)); !ran) {
    // The window's error text is kept and given context.
    return std::unexpected(Error(ran.error().display()).context("running the launcher window"));
  }
  return {};
}

}  // namespace tarn::app
