/*
 * Builds the WorkerRig: the public constructor creates a UI channel and a job channel and passes
 * them to the private one. That constructor keeps both receivers and gives the Worker the senders,
 * a client for the fake service, paths under the rig's temporary directory and an event-thread
 * starter that only records its arguments. The free helpers format received requests, build a
 * manifest that passes validation and spell expected messages briefly.
 */
#include "worker_rig.hpp"

#include <utility>

#include "proto/sha256.hpp"
#include "support/service_client.hpp"

namespace tarn::worker {

// gtest finds these overloads by argument-dependent lookup, so they must stay in the namespace of
// UiMessage and Job.
void PrintTo(const UiMessage& message, std::ostream* out) {
  *out << message.debug();
}
void PrintTo(const Job& job, std::ostream* out) {
  *out << job.debug();
}

}  // namespace tarn::worker

namespace tarn::test {

using worker::UiMessage;

WorkerRig::WorkerRig(const FakeService& service)
    : WorkerRig(service, worker::channel<UiMessage>(), worker::channel<worker::Job>()) {}

// Members are initialised in declaration order, so data, repaints and event_threads exist before
// worker reads them. The repaint lambda and the starter each hold their own shared_ptr, so both
// counters stay valid after the worker is moved to another thread.
WorkerRig::WorkerRig(const FakeService& service,
                     std::pair<worker::Sender<UiMessage>, worker::Receiver<UiMessage>> ui,
                     std::pair<worker::Sender<worker::Job>, worker::Receiver<worker::Job>> jobs)
    : messages(std::move(ui.second)),
      own_jobs(std::move(jobs.second)),
      worker{.ui = {.tx = std::move(ui.first), .repaint = [repaints = repaints] { ++*repaints; }},
             .jobs = std::move(jobs.first),
             .client = client_for(service),
             .launcher_dir = data / "launcher",
             .paths =
                 launcher_proto::InstallPaths{
                     .files = data / "files", .builds = data / "builds", .current = data / "current.txt"},
             .lock_file = data / "launcher.lock",
             .start_events = [started = event_threads](
                                 worker::EventThreadArgs args) -> std::expected<void, std::error_code> {
               started->push_back(std::move(args));
               return {};
             }} {}

std::vector<UiMessage> WorkerRig::drain() {
  std::vector<UiMessage> out;
  while (auto message = messages.try_receive()) out.push_back(std::move(*message));
  return out;
}

// The service is destroyed when this function returns, and its address is returned with nothing
// behind it.
std::string closed_url() {
  FakeService gone;
  return gone.url();
}

std::vector<std::string> request_lines(const FakeService& service) {
  std::vector<std::string> lines;
  for (const auto& request : service.requests())
    lines.push_back(request.method + " " + request.target + " " +
                    request.header("authorization").value_or("-"));
  return lines;
}

launcher_proto::BuildManifest valid_manifest(std::string build_id) {
  // The file's size and hash are both computed from this one text, so the manifest's single entry
  // agrees with itself.
  const std::string content = "game";
  return {
      .build_id = std::move(build_id),
      .version = "1.0.0",
      .channel = "live",
      .created = 1700000000,
      .notes = "First build",
      .exe = "game.exe",
      .files = {{.path = "game.exe", .size = content.size(), .sha256 = launcher_proto::sha256_hex(content)}}};
}

UiMessage busy(bool busy) {
  return UiMessage{UiMessage::Busy{busy}};
}
UiMessage status(std::string text) {
  return UiMessage{UiMessage::Status{std::move(text)}};
}
UiMessage error(std::string text) {
  return UiMessage{UiMessage::Error{std::move(text)}};
}
UiMessage maintenance(bool active) {
  return UiMessage{UiMessage::Maintenance{active}};
}
UiMessage job_done() {
  return UiMessage{UiMessage::JobDone{}};
}

}  // namespace tarn::test
