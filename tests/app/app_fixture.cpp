/*
 * Puts a LauncherApp on two real channels and keeps the worker's ends for the test: the job
 * receiver to read what the window sent, and the UI sender to feed the window messages. The public
 * constructor makes the channels and delegates to the private one, which splits them between the
 * fixture and the app.
 */
#include "app/app_fixture.hpp"

#include <chrono>
#include <thread>
#include <utility>

namespace tarn::test {

// Both ends of both channels, made together so the delegating constructor can hand them out.
struct Channels {
  worker::Sender<worker::Job> job_tx;
  worker::Receiver<worker::Job> job_rx;
  worker::Sender<worker::UiMessage> ui_tx;
  worker::Receiver<worker::UiMessage> ui_rx;
};

namespace {

Channels make_channels() {
  auto [job_tx, job_rx] = worker::channel<worker::Job>();
  auto [ui_tx, ui_rx] = worker::channel<worker::UiMessage>();
  return {std::move(job_tx), std::move(job_rx), std::move(ui_tx), std::move(ui_rx)};
}

}  // namespace

AppFixture::AppFixture(std::optional<launcher_proto::InstallPaths> paths)
    : AppFixture(make_channels(), std::move(paths)) {}

AppFixture::AppFixture(Channels channels, std::optional<launcher_proto::InstallPaths> paths)
    : ui_tx(std::move(channels.ui_tx)),
      jobs(std::move(channels.job_rx)),
      app(std::move(channels.job_tx), std::move(channels.ui_rx), std::move(paths)) {}

std::vector<worker::Job> AppFixture::sent_jobs() {
  std::vector<worker::Job> sent;
  // Once the test has reset jobs there is no receiver, and no jobs are reported.
  if (!jobs) return sent;
  while (auto job = jobs->try_receive()) sent.push_back(std::move(*job));
  return sent;
}

bool AppFixture::wait_for_game_end() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // poll_game stays true while the game runs; the loop checks every 5 ms for up to 30 s.
  while (app.poll_game()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Channel, creation time and exe are fixed, so tests vary only the id, version and notes.
launcher_proto::BuildManifest manifest(std::string build_id, std::string version, std::string notes) {
  launcher_proto::BuildManifest m;
  m.build_id = std::move(build_id);
  m.version = std::move(version);
  m.channel = "live";
  m.created = 1'700'000'000;
  m.notes = std::move(notes);
  m.exe = "game.exe";
  return m;
}

}  // namespace tarn::test
