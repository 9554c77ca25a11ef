/*
 * Runs the window state once per frame. Each frame first applies every message the worker has
 * queued, then polls the game, then draws the three panels from the fields those messages changed,
 * so a frame shows whatever arrived since the one before. Jobs go back to the worker over the job
 * channel.
 */
#include "app/launcher_app.hpp"

#include <chrono>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/panels.hpp"
#include "app/window_log.hpp"
#include "logging/log.hpp"

namespace tarn::app {
namespace {

using namespace std::chrono_literals;
using Msg = worker::UiMessage;

}  // namespace

LauncherApp::LauncherApp(worker::Sender<worker::Job> job_tx_in, worker::Receiver<worker::UiMessage> ui_rx_in,
                         std::optional<launcher_proto::InstallPaths> paths_in)
    : job_tx(std::move(job_tx_in)), ui_rx(std::move(ui_rx_in)), paths(std::move(paths_in)) {}

void LauncherApp::update(Frame& frame) {
  apply_messages(frame);
  const bool running = poll_game();
  // Without input the window would not draw again, so a running game, or a launcher update waiting
  // in its banner, is polled again each second.
  if (running || launcher_update) frame.repaint_after(1s);
  top_panel(*this, running);
  bottom_panel(*this, running);
  central_panel(*this);
}

void LauncherApp::apply_messages(Frame& frame) {
  // try_receive ends the loop once the queue is empty, so the window never waits on the worker.
  while (auto message = ui_rx.try_receive()) {
    std::visit(
        [&](auto& m) {
          using M = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<M, Msg::Busy>) {
            busy = m.busy;
          } else if constexpr (std::is_same_v<M, Msg::Status>) {
            // A new status clears any error shown; an Error message leaves the status as it was.
            status = std::move(m.text);
            error.reset();
          } else if constexpr (std::is_same_v<M, Msg::Error>) {
            error = std::move(m.text);
          } else if constexpr (std::is_same_v<M, Msg::Progress>) {
            progress = std::move(m);
          } else if constexpr (std::is_same_v<M, Msg::JobDone>) {
            progress.reset();
          } else if constexpr (std::is_same_v<M, Msg::Refreshed>) {
            manifest = std::move(m.manifest);
            installed = std::move(m.installed);
            current = m.ready;
          } else if constexpr (std::is_same_v<M, Msg::NewVersion>) {
            update_available = m.available;
          } else if constexpr (std::is_same_v<M, Msg::Maintenance>) {
            maintenance = m.active;
          } else if constexpr (std::is_same_v<M, Msg::LauncherAvailable>) {
            // While the game runs the offer waits in the banner; otherwise the update starts now.
            if (poll_game()) {
              launcher_update = std::move(m.version);
            } else {
              send_job(worker::Job{worker::Job::SelfUpdate{}});
            }
          } else if constexpr (std::is_same_v<M, Msg::Close>) {
            frame.close();
          } else {
            // The assertion depends on M, so it fails only for a message kind with no branch
            // above; adding a kind therefore needs an effect here.
            static_assert(!sizeof(M), "every message has its effect");
          }
        },
        message->kind);
  }
}

void LauncherApp::send_job(worker::Job job) {
  error.reset();
  // busy is set before sending; when the channel is closed it stays set and the error text
  // replaces the cleared one.
  busy = true;
  if (!job_tx.send(std::move(job))) {
    TARN_LOG_ERROR(kWindowTarget, "worker thread is gone");
    error = "The launcher's background worker stopped. Restart the launcher.";
  }
}

}  // namespace tarn::app
