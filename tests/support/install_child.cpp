// Runs one Update job (or, given "self-update", one SelfUpdate job) on a data folder, as a
// launcher's worker would, and writes every window message to standard output as it is sent, one
// line each, so a test can follow it and kill this process at a point it chooses.
//
//   tarn_install_child BASE_URL PUBLIC_KEY DATA_FOLDER TOKEN [self-update]
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "http/client.hpp"
#include "service/service_client.hpp"
#include "worker/channel.hpp"
#include "worker/worker.hpp"

int main(int argc, char** argv) {
  using namespace tarn;
  const bool self_update = argc == 6 && std::string_view(argv[5]) == "self-update";
  if (argc != 5 && !self_update) {
    std::fputs("usage: tarn_install_child BASE_URL PUBLIC_KEY DATA_FOLDER TOKEN [self-update]\n", stderr);
    return 2;
  }
  auto http_client = http::Client::create();
  if (!http_client) return 3;
  const std::filesystem::path data = argv[3];

  auto [ui_tx, ui_rx] = worker::channel<worker::UiMessage>();
  // Joined below: it ends once the worker, the only sender, is gone.
  std::thread reporter([rx = std::move(ui_rx)]() mutable {
    while (auto message = rx.receive()) {
      std::puts(message->debug().c_str());
      std::fflush(stdout);
    }
  });
  {
    auto [jobs_tx, jobs_rx] = worker::channel<worker::Job>();
    worker::Worker worker{
        .ui = {.tx = std::move(ui_tx), .repaint = [] {}},
        .jobs = std::move(jobs_tx),
        .client =
            service::ServiceClient{
                .base_url = argv[1], .public_key = argv[2], .http_client = std::move(*http_client)},
        .launcher_dir = data / "launcher",
        .paths =
            launcher_proto::InstallPaths{
                .files = data / "files", .builds = data / "builds", .current = data / "current.txt"},
        .lock_file = data / "launcher.lock",
        .start_events = [](worker::EventThreadArgs) -> std::expected<void, std::error_code> { return {}; }};
    worker.session.replace(argv[4]);
    worker.handle(self_update ? worker::Job{worker::Job::SelfUpdate{}} : worker::Job{worker::Job::Update{}});
  }
  reporter.join();
  return 0;
}
