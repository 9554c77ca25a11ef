// What the window shows, decided from the window state: pure functions, so the drawing code only
// places what these return.
#ifndef TARN_APP_VIEW_HPP_
#define TARN_APP_VIEW_HPP_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/launcher_app.hpp"

namespace tarn::app {

// Below 1 GiB in MiB with one decimal ("512.0 MB"), from 1 GiB on in GiB with two ("2.00 GB").
[[nodiscard]] std::string format_size(std::uint64_t bytes);

// "{label}: {done} / {total}", each size formatted on its own.
[[nodiscard]] std::string progress_line(const worker::UiMessage::Progress& progress);

// How full the progress bar is: done / total, at most 1; a total of 0 is a full bar.
[[nodiscard]] float progress_fraction(const worker::UiMessage::Progress& progress);

// The line above the patch notes, from the latest build and the installed build id.
[[nodiscard]] std::string version_line(const launcher_proto::BuildManifest& manifest,
                                       const std::optional<std::string>& installed);

// The notes as they are, or "No notes for this version." when they are only white space.
[[nodiscard]] std::string_view patch_notes_text(std::string_view notes);

// The warning line under the menu row: maintenance first, then a new version; none otherwise.
[[nodiscard]] std::optional<std::string_view> banner_text(const LauncherApp& app);

// The label of the launcher-update banner for `version`.
[[nodiscard]] std::string launcher_update_text(std::string_view version);

// What the main button does when clicked.
enum class MainAction {
  kNone,
  kRetry,   // send Start
  kPlay,    // start the game
  kUpdate,  // send Update (shown as "Install" or "Update")
};

struct MainButton {
  std::string_view label;
  bool enabled = false;
  MainAction action = MainAction::kNone;

  friend bool operator==(const MainButton&, const MainButton&) = default;
};

// The main button for this state; `running` is whether the started game runs this frame.
[[nodiscard]] MainButton main_button(const LauncherApp& app, bool running);

// "Repair game files": an installed build, an idle worker and no running game.
[[nodiscard]] bool repair_enabled(const LauncherApp& app, bool running);
// "Check for updates": an idle worker.
[[nodiscard]] bool check_enabled(const LauncherApp& app);
// What "Check for updates" sends: Refresh, or Start as "Retry" does while no manifest is held,
// since the start may have failed before a session opened, and a refresh needs one.
[[nodiscard]] worker::Job check_job(const LauncherApp& app);

// "Launcher {}" with the running version, the Settings menu's last line.
[[nodiscard]] std::string launcher_version_label();

}  // namespace tarn::app

#endif  // TARN_APP_VIEW_HPP_
