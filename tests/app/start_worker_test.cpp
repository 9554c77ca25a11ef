/*
 * Tests start_worker, which turns AppInputs into a worker::Worker state, creates the job and UI
 * channels, queues a Start job and hands the job receiver and state to a thread starter. It also
 * marks a fresh self-update as started in the launcher folder. The fixture swaps the real thread
 * start for keeper, which stores what the thread would get, so tests can drain the job channel and
 * drive the worker's senders by hand. Repaints are counted through a shared atomic, and every test
 * gets its own LOCALAPPDATA inside a temporary folder. The last test runs start_worker_thread on a
 * real thread.
 */
#include "app/start_worker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/create_app.hpp"
#include "app/thread_names.hpp"
#include "logging/capture.hpp"
#include "selfupdate/marker.hpp"
#include "service/session_slot.hpp"
#include "support/fake_service.hpp"
#include "support/folder_layout.hpp"
#include "support/no_data_folder.hpp"
#include "support/service_client.hpp"
#include "support/temp_dir.hpp"

namespace tarn::app {
namespace {

namespace fs = std::filesystem;
using test::Layout;
using worker::Job;
using worker::UiMessage;

// The two markers differ only in the started flag. Tests compare file text exactly, so the spaced
// copies below tell a rewritten file (plain kStarted) from one left alone.
const std::string kUnstarted = selfupdate::Marker{"2.0.0-bbbbbbbb", "1.0.0-aaaaaaaa", 1'000, false}.to_json();
const std::string kStarted = selfupdate::Marker{"2.0.0-bbbbbbbb", "1.0.0-aaaaaaaa", 1'000, true}.to_json();

// A data folder of its own, a counting repaint request and a thread start that keeps what the
// worker thread would get instead of running it.
class StartWorkerTest : public ::testing::Test {
 protected:
  // Passing with_launcher_dir false gives a nullopt launcher_dir, which the "no launcher folder"
  // case uses to show that the marker is left alone.
  [[nodiscard]] AppInputs inputs(bool just_updated, bool with_launcher_dir = true) {
    return AppInputs{
        .client = test::client_for(service_),
        .launcher_dir = with_launcher_dir ? std::optional(launcher_) : std::nullopt,
        .just_updated = just_updated,
    };
  }

  // Keeps what the worker thread would get, and refuses to start it when given an error.
  [[nodiscard]] WorkerThreadStarter keeper(std::optional<std::error_code> refusal = std::nullopt) {
    // Both values are stored before the refusal is checked, so even a refused start leaves jobs_
    // and worker_ set for the failure test to inspect.
    return [this, refusal](worker::Receiver<Job> jobs,
                           worker::Worker state) -> std::expected<void, std::error_code> {
      jobs_.emplace(std::move(jobs));
      worker_.emplace(std::move(state));
      if (refusal) return std::unexpected(*refusal);
      return {};
    };
  }

  // The repaint lambda holds its own copy of the shared counter, so each repaint the worker's UI
  // sender asks for adds one to repaints_.
  [[nodiscard]] std::expected<AppParts, std::error_code> start(
      AppInputs in, std::optional<std::error_code> refusal = std::nullopt) {
    return start_worker(
        std::move(in), [repaints = repaints_] { ++*repaints; }, keeper(refusal));
  }

  test::TempDir root_;
  // Fields are built in declaration order, and root_ must exist before this line and launcher_ use
  // its path. InstallPaths::from_data_dir later resolves inside root_ through this variable.
  test::ScopedEnv local_app_data_{"LOCALAPPDATA", test::utf8_text(root_.path()).c_str()};
  fs::path launcher_ = root_ / "tarn" / "launcher";
  test::FakeService service_;
  std::shared_ptr<std::atomic<int>> repaints_ = std::make_shared<std::atomic<int>>(0);
  std::optional<worker::Receiver<Job>> jobs_;
  std::optional<worker::Worker> worker_;
  logging::Capture capture_;
};

// One fixture serves every case, so the launcher folder is rebuilt for each. Only the first case,
// which is just updated, has a launcher folder and has an unstarted marker, is rewritten, and it
// loses its spaces.
TEST_F(StartWorkerTest, MarksOnlyAFreshUpdateStartedAndOnlyOnce) {
  struct Case {
    std::string_view name;
    bool just_updated;
    bool with_launcher_dir;
    Layout before;
    Layout after;
  };
  // White space shows whether the file was written again.
  const std::string spaced_unstarted = " " + kUnstarted + "\n";
  const std::string spaced_started = " " + kStarted + "\n";
  const Case cases[] = {
      {"a fresh update not yet started",
       true,
       true,
       {{"update_pending", spaced_unstarted}},
       {{"update_pending", kStarted}}},
      {"already started",
       true,
       true,
       {{"update_pending", spaced_started}},
       {{"update_pending", spaced_started}}},
      {"no marker", true, true, {{"tarn-launcher.exe", "exe"}}, {{"tarn-launcher.exe", "exe"}}},
      {"not a fresh update",
       false,
       true,
       {{"update_pending", spaced_unstarted}},
       {{"update_pending", spaced_unstarted}}},
      {"no launcher folder",
       true,
       false,
       {{"update_pending", spaced_unstarted}},
       {{"update_pending", spaced_unstarted}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears whatever the previous case laid out or wrote.
    fs::remove_all(launcher_);
    test::lay_out(launcher_, c.before);

    ASSERT_TRUE(start(inputs(c.just_updated, c.with_launcher_dir)));

    EXPECT_EQ(test::layout_of(launcher_), c.after);
  }
  // No case logs anything, not even the one without a marker file.
  EXPECT_TRUE(capture_.records().empty());
}

// update_pending.tmp is laid out as a folder, so writing the marker fails with is_a_directory. The
// marker keeps its unstarted text, yet start succeeds, logs one warning and still queues Start.
TEST_F(StartWorkerTest, AMarkerThatCannotBeWrittenIsLoggedAndTheWorkerStarts) {
  test::lay_out(launcher_,
                {{"update_pending", kUnstarted}, {"update_pending.tmp", std::string(test::kFolder)}});

  ASSERT_TRUE(start(inputs(true)));

  const auto records = capture_.with_message("could not mark the new launcher as started");
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].level, logging::Level::kWarn);
  EXPECT_EQ(records[0].target, "tarn_launcher::selfupdate");
  EXPECT_EQ(records[0].field("error"), "writing " + (launcher_ / "update_pending.tmp").string() + ": " +
                                           std::make_error_code(std::errc::is_a_directory).message());
  EXPECT_EQ(test::read_file(launcher_ / "update_pending"), kUnstarted);
  ASSERT_TRUE(jobs_);
  EXPECT_EQ(jobs_->try_receive(), Job{Job::Start{}});
}

// Checks that every field of the worker state comes from the inputs or the data folder, and that
// the channels connect the window and the worker.
TEST_F(StartWorkerTest, TheWorkerGetsTheInputsAndStartBeforeAnyJobOfTheWindow) {
  auto parts = start(inputs(true));
  ASSERT_TRUE(parts);
  ASSERT_TRUE(worker_ && jobs_);

  // Resolves against the fixture's LOCALAPPDATA, so it must equal what start_worker computed.
  const auto paths = launcher_proto::InstallPaths::from_data_dir();
  ASSERT_TRUE(paths);
  EXPECT_EQ(worker_->client.base_url, service_.url());
  EXPECT_EQ(worker_->launcher_dir, launcher_);
  EXPECT_EQ(worker_->paths, *paths);
  EXPECT_EQ(parts->paths, *paths);
  EXPECT_EQ(worker_->lock_file, paths->current.parent_path() / "launcher.lock");
  EXPECT_TRUE(worker_->just_updated);
  // A fresh worker has no manifest, no events stop handle and no session token yet.
  EXPECT_FALSE(worker_->manifest);
  EXPECT_FALSE(worker_->events_stop);
  EXPECT_EQ(service::session_token(worker_->session), std::nullopt);

  // Start waits in the channel ahead of the window's and the worker's own jobs.
  ASSERT_TRUE(parts->job_tx.send(Job{Job::Refresh{}}));
  ASSERT_TRUE(worker_->jobs.send(Job{Job::Repair{}}));
  EXPECT_EQ(jobs_->try_receive(), Job{Job::Start{}});
  EXPECT_EQ(jobs_->try_receive(), Job{Job::Refresh{}});
  EXPECT_EQ(jobs_->try_receive(), Job{Job::Repair{}});

  // The worker's messages reach the window and ask it to repaint.
  worker_->ui.send(UiMessage{UiMessage::Status{"hello"}});
  EXPECT_EQ(parts->ui_rx.try_receive(), UiMessage{UiMessage::Status{"hello"}});
  EXPECT_EQ(repaints_->load(), 1);
  EXPECT_TRUE(capture_.records().empty());
}

// Even with no data folder, paths, launcher_dir and lock_file are all nullopt, the worker still
// gets Start, and exactly one error record is written.
TEST_F(StartWorkerTest, WithoutADataFolderTheWorkerRunsWithoutPathsAndItIsLoggedOnce) {
  const test::NoDataFolder no_data_folder;

  auto parts = start(inputs(false, false));

  ASSERT_TRUE(parts);
  ASSERT_TRUE(worker_ && jobs_);
  EXPECT_EQ(worker_->paths, std::nullopt);
  EXPECT_EQ(worker_->launcher_dir, std::nullopt);
  EXPECT_EQ(worker_->lock_file, std::nullopt);
  EXPECT_EQ(parts->paths, std::nullopt);
  EXPECT_EQ(jobs_->try_receive(), Job{Job::Start{}});
  const auto records = capture_.records();
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].level, logging::Level::kError);
  EXPECT_EQ(records[0].target, "tarn_launcher::worker");
  EXPECT_EQ(records[0].message, "no data folder");
  EXPECT_EQ(records[0].field("error"), "no LOCALAPPDATA / HOME");
}

// The starter's error is returned unchanged. The receiver the starter kept holds no job, so Start
// is not queued when the thread cannot start.
TEST_F(StartWorkerTest, AThreadThatCannotStartFailsTheCreatorAndSendsNothing) {
  const auto refusal = std::make_error_code(std::errc::resource_unavailable_try_again);

  auto parts = start(inputs(false), refusal);

  ASSERT_FALSE(parts);
  EXPECT_EQ(parts.error(), refusal);
  ASSERT_TRUE(worker_ && jobs_);
  EXPECT_EQ(jobs_->try_receive(), std::nullopt);
  // The window's end of the message channel is gone with the failure.
  EXPECT_FALSE(worker_->ui.tx.send(UiMessage{UiMessage::Status{"hello"}}));
  EXPECT_TRUE(capture_.records().empty());
}

// create_app builds on the same worker start: the window state begins as "Starting..." and not
// busy, and its job_tx and ui_rx are the channels the worker holds.
TEST_F(StartWorkerTest, CreateAppBuildsTheWindowStateInItsInitialForm) {
  auto app = create_app(
      inputs(false), [] {}, keeper());

  ASSERT_TRUE(app);
  EXPECT_EQ(app->status, "Starting...");
  EXPECT_FALSE(app->busy);
  EXPECT_EQ(app->paths, launcher_proto::InstallPaths::from_data_dir().value());
  ASSERT_TRUE(app->job_tx.send(Job{Job::Update{}}));
  EXPECT_EQ(jobs_->try_receive(), Job{Job::Start{}});
  EXPECT_EQ(jobs_->try_receive(), Job{Job::Update{}});
  worker_->ui.send(UiMessage{UiMessage::Busy{true}});
  EXPECT_EQ(app->ui_rx.try_receive(), UiMessage{UiMessage::Busy{true}});
}

// Uses the real thread start: the blocking receive() calls below wait for the worker thread to
// answer the Refresh.
TEST(StartWorkerThread, RunsTheWorkerOnAThreadNamedWorker) {
  test::FakeService service;
  auto [job_tx, job_rx] = worker::channel<Job>();
  auto [ui_tx, ui_rx] = worker::channel<UiMessage>();
  worker::Worker state{
      .ui = {.tx = std::move(ui_tx), .repaint = [] {}}, .jobs = job_tx, .client = test::client_for(service)};

  ASSERT_TRUE(start_worker_thread(std::move(job_rx), std::move(state)));
  ASSERT_TRUE(job_tx.send(Job{Job::Refresh{}}));

  // A refresh without a session sends nothing of its own.
  EXPECT_EQ(ui_rx.receive(), UiMessage{UiMessage::Busy{true}});
  EXPECT_EQ(ui_rx.receive(), UiMessage{UiMessage::JobDone{}});
  EXPECT_EQ(ui_rx.receive(), UiMessage{UiMessage::Busy{false}});
  // Read after the worker has answered, so its thread has already run by the time the names are
  // listed.
  const auto names = test::thread_names();
  EXPECT_NE(std::ranges::find(names, "worker"), names.end());
}

}  // namespace
}  // namespace tarn::app
