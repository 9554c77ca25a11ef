// A Worker wired to a fake service, with both of its channels' far ends in the test's hands.
#ifndef TARN_TESTS_WORKER_WORKER_RIG_HPP_
#define TARN_TESTS_WORKER_WORKER_RIG_HPP_

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "proto/records.hpp"
#include "support/fake_service.hpp"
#include "support/temp_dir.hpp"
#include "worker/channel.hpp"
#include "worker/event_thread.hpp"
#include "worker/job.hpp"
#include "worker/ui_message.hpp"
#include "worker/worker.hpp"

namespace tarn::worker {

// So that failing expectations print messages and jobs by their debug forms.
void PrintTo(const UiMessage& message, std::ostream* out);
void PrintTo(const Job& job, std::ostream* out);

}  // namespace tarn::worker

namespace tarn::test {

inline constexpr const char* kBuildPath = "/api/v1/build/current";
inline constexpr const char* kLauncherPath = "/api/v1/launcher";
inline constexpr const char* kSessionPath = "/api/v1/session";

// Drives Worker::handle directly: `messages` receives what the worker tells the window,
// `own_jobs` what is sent on the worker's own job sender (the event thread's copy included).
// The event-thread starter records what it is given and starts nothing.
struct WorkerRig {
  explicit WorkerRig(const FakeService& service);

  // Every message sent so far and not yet drained, in order.
  [[nodiscard]] std::vector<worker::UiMessage> drain();

  TempDir data;
  std::shared_ptr<std::atomic<int>> repaints = std::make_shared<std::atomic<int>>(0);
  // What the starter was given, one entry per call; read it only on the thread that runs the
  // worker, or after that thread was joined.
  std::shared_ptr<std::vector<worker::EventThreadArgs>> event_threads =
      std::make_shared<std::vector<worker::EventThreadArgs>>();
  worker::Receiver<worker::UiMessage> messages;
  worker::Receiver<worker::Job> own_jobs;
  worker::Worker worker;

 private:
  WorkerRig(const FakeService& service,
            std::pair<worker::Sender<worker::UiMessage>, worker::Receiver<worker::UiMessage>> ui,
            std::pair<worker::Sender<worker::Job>, worker::Receiver<worker::Job>> jobs);
};

// A base address where nothing listens.
[[nodiscard]] std::string closed_url();

// Each request the service received as "{method} {target} {authorization or -}".
[[nodiscard]] std::vector<std::string> request_lines(const FakeService& service);

// A build manifest that passes validation: one file, "game.exe".
[[nodiscard]] launcher_proto::BuildManifest valid_manifest(std::string build_id = "b-1");

// Expected messages, briefly.
[[nodiscard]] worker::UiMessage busy(bool busy);
[[nodiscard]] worker::UiMessage status(std::string text);
[[nodiscard]] worker::UiMessage error(std::string text);
[[nodiscard]] worker::UiMessage maintenance(bool active);
[[nodiscard]] worker::UiMessage job_done();

}  // namespace tarn::test

#endif  // TARN_TESTS_WORKER_WORKER_RIG_HPP_
