// The window's whole state, owned by the window thread: what the worker reported, what is shown,
// and the game process this launcher started. The worker never touches it; it reports through the
// message channel, and the window asks it for work through the job channel.
#ifndef TARN_APP_LAUNCHER_APP_HPP_
#define TARN_APP_LAUNCHER_APP_HPP_

#include <optional>
#include <string>

#include "app/frame.hpp"
#include "platform/process.hpp"
#include "proto/paths.hpp"
#include "proto/records.hpp"
#include "worker/channel.hpp"
#include "worker/job.hpp"
#include "worker/ui_message.hpp"

namespace tarn::app {

// Window thread only. Dropping it releases a running game's handles without stopping the game.
struct LauncherApp {
  // The initial state: "Starting...", nothing reported yet, every flag false.
  LauncherApp(worker::Sender<worker::Job> job_tx, worker::Receiver<worker::UiMessage> ui_rx,
              std::optional<launcher_proto::InstallPaths> paths);

  // One frame: applies every message that has arrived, checks the game, asks for a repaint in a
  // second while the game runs or a launcher update is offered, then draws the top, bottom and
  // central panels. Needs the ImGui frame that the window shell has begun.
  void update(Frame& frame);

  // Applies every message waiting on `ui_rx`, in the order sent; never blocks. A channel without
  // senders counts as empty. `Close` asks `frame` to close the window.
  void apply_messages(Frame& frame);

  // Clears the error line, marks the worker busy and sends `job`. When the worker is gone the
  // error line says so and `busy` stays set, so nothing that needs an idle worker can be used.
  void send_job(worker::Job job);

  // Starts the current build's executable in its build folder ("Play"). Does nothing without
  // install paths or a manifest, or when the manifest's exe path is refused.
  void start_game();

  // Whether the started game still runs; never blocks. Notices the end, logs it and forgets the
  // process.
  bool poll_game();

  worker::Sender<worker::Job> job_tx;
  worker::Receiver<worker::UiMessage> ui_rx;
  std::optional<launcher_proto::InstallPaths> paths;
  std::string status = "Starting...";
  std::optional<std::string> error;  // shown instead of `status` while present
  std::optional<worker::UiMessage::Progress> progress;
  std::optional<launcher_proto::BuildManifest> manifest;  // the latest build, as last refreshed
  std::optional<std::string> installed;                   // the installed build id, as last refreshed
  std::optional<std::string> launcher_update;             // a launcher version offered in the banner
  std::optional<platform::Process> game;
  bool busy = false;              // the worker runs a job, or one has just been sent
  bool current = false;           // the installed build is the latest and complete
  bool update_available = false;  // an installed build is not the latest complete one
  bool maintenance = false;
  // The status that start_game replaced; put back when the game ends while the running text
  // still shows, so the line does not claim a game runs above a "Play" button.
  std::optional<std::string> status_before_game;
};

}  // namespace tarn::app

#endif  // TARN_APP_LAUNCHER_APP_HPP_
