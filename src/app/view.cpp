/*
 * Pure helpers that turn progress, manifests and the window state into labels, and into the main
 * button's text, enablement and action.
 */
#include "app/view.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "proto/text.hpp"
#include "tarn/config.hpp"

namespace tarn::app {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

}  // namespace

std::string format_size(std::uint64_t bytes) {
  // The cutoff is exact: 1073741823 bytes divides to about 1023.99999 MiB and prints "1024.0 MB",
  // while 1073741824 prints "1.00 GB".
  if (bytes < kGiB) return fmt::format("{:.1f} MB", static_cast<double>(bytes) / static_cast<double>(kMiB));
  return fmt::format("{:.2f} GB", static_cast<double>(bytes) / static_cast<double>(kGiB));
}

std::string progress_line(const worker::UiMessage::Progress& progress) {
  return fmt::format("{}: {} / {}", progress.label, format_size(progress.done), format_size(progress.total));
}

float progress_fraction(const worker::UiMessage::Progress& progress) {
  // Returning early keeps an empty total from dividing by zero. The clamp below caps overshoot, so
  // 150 of 100 gives 1.0.
  if (progress.total == 0) return 1.0f;
  const double fraction = static_cast<double>(progress.done) / static_cast<double>(progress.total);
  return static_cast<float>(std::min(1.0, fraction));
}

std::string version_line(const launcher_proto::BuildManifest& manifest,
                         const std::optional<std::string>& installed) {
  if (!installed) return fmt::format("Latest: {} ({})", manifest.version, manifest.build_id);
  // A matching build id shows only the installed line. Otherwise the installed id is shown raw
  // beside the latest version; for example, "b1" against 2.0 (b2) gives "Installed: b1  -  Latest:
  // 2.0 (b2)".
  if (*installed == manifest.build_id) return fmt::format("Installed: {} ({})", manifest.version, *installed);
  return fmt::format("Installed: {}  -  Latest: {} ({})", *installed, manifest.version, manifest.build_id);
}

std::string_view patch_notes_text(std::string_view notes) {
  if (launcher_proto::trim_whitespace(notes).empty()) return "No notes for this version.";
  return notes;
}

std::optional<std::string_view> banner_text(const LauncherApp& app) {
  if (app.maintenance) return "Servers are being updated.";
  if (app.update_available) return "A new version is available.";
  return std::nullopt;
}

std::string launcher_update_text(std::string_view version) {
  return fmt::format("Launcher {} is available. Updating restarts the launcher; the game keeps running.",
                     version);
}

MainButton main_button(const LauncherApp& app, bool running) {
  // Without a manifest, only an error on an idle worker offers Retry. Otherwise a disabled Play
  // stands in while loading.
  if (!app.manifest) {
    if (app.error && !app.busy) return {"Retry", true, MainAction::kRetry};
    return {"Play", false, MainAction::kNone};
  }
  // Running is checked before Play, so a current build with the game running shows a disabled
  // "Running" whatever `busy` is.
  if (app.current && running) return {"Running", false, MainAction::kNone};
  if (app.current) return {"Play", !app.busy, MainAction::kPlay};
  return {app.installed ? "Update" : "Install", !app.busy, MainAction::kUpdate};
}

bool repair_enabled(const LauncherApp& app, bool running) {
  return app.installed && !app.busy && !running;
}

bool check_enabled(const LauncherApp& app) {
  return !app.busy;
}

worker::Job check_job(const LauncherApp& app) {
  // Without a manifest, this repeats the start instead of refreshing.
  if (!app.manifest) return worker::Job{worker::Job::Start{}};
  return worker::Job{worker::Job::Refresh{}};
}

std::string launcher_version_label() {
  return fmt::format("Launcher {}", config::kLauncherVersion);
}

}  // namespace tarn::app
