// The background worker: its state, the job loop and the dispatcher.
//
// All service traffic and file work run on one thread, "worker", one job at a time. The window
// sends Job values; the worker answers with UiMessage values through its UiSender.
#ifndef TARN_WORKER_WORKER_HPP_
#define TARN_WORKER_WORKER_HPP_

#include <chrono>
#include <concepts>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "events/stop_flag.hpp"
#include "install/install_error.hpp"
#include "proto/paths.hpp"
#include "proto/records.hpp"
#include "service/service_client.hpp"
#include "service/service_error.hpp"
#include "service/session_slot.hpp"
#include "worker/channel.hpp"
#include "worker/event_thread.hpp"
#include "worker/job.hpp"
#include "worker/progress.hpp"
#include "worker/ui_sender.hpp"

namespace tarn::worker {

// Waits for the given time; retry waits and the self-update's confirmation go through it.
using Sleeper = std::function<void(std::chrono::milliseconds)>;

// Production's sleeper: the calling thread sleeps.
void sleep_for(std::chrono::milliseconds duration);

// Whether a refused request that carried the session token earns one renewal: a refusal with
// status 401, or with the code "session_invalid" whatever its status.
[[nodiscard]] bool needs_renewal(const service::ServiceError& error);

// The worker thread's state. Built by the app creator and moved whole into the worker thread,
// its only user; nothing here is shared except through `session` and `events_stop`.
struct Worker {
  UiSender ui;
  // A sender of the worker's own job channel, so the channel stays open while the worker lives;
  // the event thread gets a copy.
  Sender<Job> jobs;
  service::ServiceClient client;
  std::optional<std::filesystem::path> launcher_dir;  // absent without a data folder
  std::optional<launcher_proto::InstallPaths> paths;  // absent without a data folder
  // The data folder's lock file, which the jobs that write the data folder hold; absent without
  // a data folder.
  std::optional<std::filesystem::path> lock_file;
  // The last build manifest that a refresh fetched and found valid.
  std::optional<launcher_proto::BuildManifest> manifest;
  service::SessionSlot session;  // empty at start; written only by open_session
  // Present once this worker has started the event thread; taken and set after a new launcher
  // has started.
  std::optional<events::StopFlag> events_stop;
  // This start is a fresh launcher update still to be confirmed.
  bool just_updated = false;
  // A new launcher has been started and owns the data folder from now on: no further job runs.
  bool handed_over = false;
  // This worker raised the maintenance banner itself, for a refused session or build manifest;
  // its next successful one lowers it. A banner the event stream raised is the stream's.
  bool raised_maintenance = false;

  EventThreadStarter start_events = start_event_thread;
  Sleeper sleep = sleep_for;
  // The monotonic clock of this worker's progress reporters.
  SteadyNow now = std::chrono::steady_clock::now;

  // Runs one job to its end. Nothing fails towards the caller: what the player must act on is
  // sent as an Error, the rest is logged.
  void handle(Job job);

  // Asks the service for a session. On success the token replaces the slot's, "session opened"
  // is logged and, while no stop flag is held, the event thread is started (a failure to start
  // it is logged and does not fail the opening). On failure the slot keeps its token, the error
  // is logged and sent as an Error (after Maintenance true for the code "maintenance").
  // Returns whether a session opened. A success first lowers a banner this worker raised.
  bool open_session();

  // The renewal rule for a request that carries the session token. Calls `request` with a copy
  // of the slot's token (none while no session is open); when that is refused as needs_renewal()
  // says and a session opens, calls it once more with the new token and returns that second
  // result, whatever it is. Otherwise (also when the opening fails) the first result stands.
  template <class Request>
  requires std::invocable < Request&, const std::optional<std::string>
  & > auto with_session_renewal(Request&& request) {
    auto result = request(service::session_token(session));
    if (result.has_value() || !needs_renewal(result.error()) || !open_session()) return result;
    return request(service::session_token(session));
  }

  // The Refresh job, and the refresh step of Start, Update and Repair: fetches, validates and
  // keeps the build manifest and tells the window how it compares with the installed build. A
  // successful fetch first lowers a banner this worker raised.
  void refresh();
  // The Update job: a refresh, then the install of the held manifest and another refresh. With
  // `keep_complete`, a refresh that finds the held build installed and complete ends it there:
  // another launcher may have installed it while this one waited for the data folder's lock.
  // Repair comes here without it, to install a fresh stored manifest all the same.
  void update(bool keep_complete = false);
  // Refreshes unless `build_id` is both the installed and the held build.
  void build_announced(std::string_view build_id);
  // The Repair job: checks the installed build against its stored manifest and reinstalls it
  // with the damaged files' store copies fetched again.
  void repair();

  // Puts `build` on the disk and makes it the current build: fetches what the store lacks,
  // assembles and verifies the build folder (a second pass fetches damaged store files again),
  // moves it into place, writes the stored manifest and current.txt, then prunes. The store
  // files named in `redownload` are deleted first. The error is the text for the player.
  std::expected<void, std::string> install(const launcher_proto::BuildManifest& build,
                                           const launcher_proto::InstallPaths& where,
                                           std::span<const std::string> redownload);

  // Downloads `release` into the launcher folder, swaps it in, writes the update marker and
  // starts it; then sets and drops the event thread's stop flag, sends Close and sets
  // `handed_over`. Returns whether the new launcher has started. Every failure is logged and
  // sent as an Error (nothing at all without a launcher folder) and leaves the installed
  // launcher in place, as far as the file system allows.
  bool apply_launcher_update(const launcher_proto::LauncherManifest& release);

 private:
  void start();
  // The launcher part of Start: confirms a fresh update, then applies `release` unless it is
  // the running version or the one that failed to start before. Returns whether the new
  // launcher has started.
  bool confirm_and_update_launcher(const launcher_proto::LauncherManifest& release);
  // The SelfUpdate job: applies any release other than the running one.
  void self_update();
  void start_event_thread_once();
  // Sends Maintenance(false) once when this worker raised the banner itself.
  void lower_own_maintenance();

  // One pass's downloads, each file with up to four attempts; the error is the text for the player.
  std::expected<void, std::string> fetch_missing(const launcher_proto::BuildManifest& build,
                                                 const launcher_proto::InstallPaths& where);
  // A failed attempt at one store file. A failed download is a Bad error for the records; one
  // that ended on a local file error (a full disk, a vanished folder) also keeps that error's
  // text, since the player can mend it and the network cannot.
  struct FailedAttempt {
    service::ServiceError error;
    std::optional<std::string> local;
  };
  // One attempt at one store file, renewing the session once when the token is refused.
  std::expected<void, FailedAttempt> fetch_store_file(const launcher_proto::FileEntry& entry,
                                                      const std::filesystem::path& files,
                                                      const std::string& label, std::uint64_t completed,
                                                      std::uint64_t total);
  // One pass's assembly, verification and move into place.
  std::expected<void, install::InstallError> assemble(const launcher_proto::BuildManifest& build,
                                                      const launcher_proto::InstallPaths& where);
};

// Deletes the store file named `sha256` in `files`; a missing file is no failure, others are only
// logged. A text that is not a digest names no store file and removes nothing.
void remove_store_file(const std::filesystem::path& files, std::string_view sha256);

// The body of the "worker" thread: takes jobs in the order they were sent and runs each between
// Busy(true) and JobDone, Busy(false). Returns when every sender of `jobs` is gone, which cannot
// happen while `worker` holds its own sender. So the thread is started detached and ends with the
// process, cutting off any job in progress: closing the window must not wait for a download.
void run(Receiver<Job> jobs, Worker worker);

}  // namespace tarn::worker

#endif  // TARN_WORKER_WORKER_HPP_
