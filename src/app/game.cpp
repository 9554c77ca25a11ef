// LauncherApp::start_game and LauncherApp::poll_game: the game runs on its own; the window only
// polls it, never waits for it, and never stops it.
#include "app/game.hpp"

#include <fmt/format.h>

#include <utility>

#include "app/launcher_app.hpp"
#include "app/window_log.hpp"
#include "install/rules.hpp"
#include "logging/log.hpp"
#include "proto/paths.hpp"
#include "tarn/config.hpp"

namespace tarn::app {

std::string exit_code_text(std::uint32_t code) {
  if ((code & 0x8000'0000u) != 0) return fmt::format("exit code: 0x{:x}", code);
  return fmt::format("exit code: {}", code);
}

std::vector<std::pair<std::string, std::string>> game_environment(std::string_view base_url) {
  if (base_url == config::kServiceUrl) return {};
  return {{"TARN_LAUNCHER_URL", std::string(base_url)}};
}

void LauncherApp::start_game() {
  if (!paths || !manifest) return;
  const auto build_dir = paths->builds / manifest->build_id;
  const auto exe = install::safe_relative_path(manifest->exe);
  if (!exe) return;

  platform::Command command{
      .program = build_dir / *exe,
      .arguments = {},
      .working_dir = build_dir,
      .environment = game_environment(launcher_proto::base_url()),
  };
  auto started = platform::start_process(command);
  if (!started) {
    TARN_LOG_ERROR(kWindowTarget, "starting the game", logging::display("exe", command.program),
                   logging::display("error", started.error().message()));
    error = "The game could not be started. Try Repair in the menu.";
    return;
  }
  TARN_LOG_INFO(kWindowTarget, "game started", logging::number("pid", started->id()),
                logging::display("build", manifest->build_id));
  status_before_game = std::exchange(status, std::string(kGameRunning));
  game.reset();  // a process held before is let go first
  game = std::move(*started);
}

bool LauncherApp::poll_game() {
  if (!game) return false;
  const auto state = game->try_wait();
  if (state && !*state) return true;

  if (state) {
    TARN_LOG_INFO(kWindowTarget, "game exited", logging::display("status", exit_code_text(**state)));
  } else {
    TARN_LOG_WARN(kWindowTarget, "game status", logging::display("error", state.error().message()));
  }
  // After a failed wait the game may still run; it is forgotten all the same.
  game.reset();
  if (status == kGameRunning && status_before_game) status = std::move(*status_before_game);
  status_before_game.reset();
  return false;
}

}  // namespace tarn::app
