// tarn_install_job_bench URL DATA_DIR: the worker's Update job against a running demo service,
// without a window: the baseline for the install with the window open (bench/window_bench.sh).
// Prints the job's wall time in seconds.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "http/client.hpp"
#include "service/service_client.hpp"
#include "tarn/config.hpp"
#include "worker/channel.hpp"
#include "worker/job.hpp"
#include "worker/ui_message.hpp"
#include "worker/worker.hpp"

int main(int argc, char** argv) {
  // Exactly two arguments are required: the service URL and the data folder.
  if (argc != 3) {
    std::fputs("usage: tarn_install_job_bench URL DATA_DIR\n", stderr);
    return 2;
  }
  namespace worker = tarn::worker;
  const std::filesystem::path data = argv[2];
  auto client = tarn::http::Client::create();
  if (!client) {
    std::fputs(fmt::format("HTTP client: {}\n", client.error().display()).c_str(), stderr);
    return 1;
  }
  // Both channels are built here, and their receiving ends stay in scope until main returns.
  auto [ui_tx, ui_rx] = worker::channel<worker::UiMessage>();
  auto [jobs_tx, jobs_rx] = worker::channel<worker::Job>();
  worker::Worker state{
      .ui = worker::UiSender{.tx = std::move(ui_tx), .repaint = [] {}},
      .jobs = std::move(jobs_tx),
      .client = tarn::service::ServiceClient{.base_url = argv[1],
                                             .public_key = std::string(tarn::config::kServicePublicKey),
                                             .http_client = std::move(*client)},
      .launcher_dir = std::nullopt,
      .paths = tarn::launcher_proto::InstallPaths{
          .files = data / "files", .builds = data / "builds", .current = data / "current.txt"}};
  // start_events is replaced with one that reports success without starting anything, so no event
  // thread is started by it.
  state.start_events = [](worker::EventThreadArgs) -> std::expected<void, std::error_code> { return {}; };
  // The session opens before the clock starts, so the timing covers only the Update job.
  if (!state.open_session()) return 1;

  const auto start = std::chrono::steady_clock::now();
  // The timed span is this one handle call on an Update job.
  state.handle(worker::Job{worker::Job::Update{}});
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // As in install_job_bench, success means current.txt exists in the data folder.
  if (!std::filesystem::exists(data / "current.txt")) {
    std::fputs("the install failed\n", stderr);
    return 1;
  }
  // Only the wall time, in seconds to three decimals, goes to stdout. Errors go to stderr.
  std::printf("%.3f\n", took.count());
  return 0;
}
