// The data folder's lock through the jobs: those that write the data folder wait while another
// launcher holds it and say so; reading jobs never wait; a lock that cannot be taken is logged
// and the job goes on. The other launcher is played here by a lock of this process, which
// excludes the worker's as another process's would.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "build_rig.hpp"
#include "logging/capture.hpp"
#include "platform/file_lock.hpp"
#include "selfupdate/launcher_files.hpp"
#include "selfupdate/marker.hpp"
#include "support/temp_dir.hpp"
#include "tarn/config.hpp"
#include "worker/worker.hpp"

namespace tarn::worker {
namespace {

namespace fs = std::filesystem;
using test::Files;
using test::status;

const Files kBuild{{"game.exe", "run the game"}, {"data/level.bin", "level data"}};
const UiMessage kWaiting = status("Waiting for another launcher...");

// Runs one job on a thread of its own, as the worker thread does, and gathers what it sends.
class JobThread {
 public:
  JobThread(test::WorkerRig& rig, Job job)
      : rig_(rig), thread_([this, job = std::move(job)] {
          rig_.worker.handle(job);
          done_ = true;
        }) {}
  ~JobThread() { finish(); }
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;

  // Gathers messages until `message` has come or the job has ended; whether it came. A job that
  // never sends it and never ends fails after ample headroom.
  bool wait_for(const UiMessage& message) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const bool ended = done_;
      while (auto next = rig_.messages.try_receive()) {
        messages.push_back(std::move(*next));
        if (messages.back() == message) return true;
      }
      if (ended || std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Waits for the job's end and gathers the rest of its messages.
  void finish() {
    if (thread_.joinable()) thread_.join();
    while (auto next = rig_.messages.try_receive()) messages.push_back(std::move(*next));
  }

  std::vector<UiMessage> messages;

 private:
  test::WorkerRig& rig_;
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

platform::FileLock hold(const fs::path& lock_file) {
  auto held = platform::FileLock::lock(lock_file);
  if (!held) throw fs::filesystem_error("locking", lock_file, held.error());
  return std::move(*held);
}

// The targets of the requests that the service received after the first `skip`.
std::vector<std::string> request_targets(const test::FakeService& service, std::size_t skip) {
  std::vector<std::string> targets;
  for (const auto& request : service.requests()) targets.push_back(request.target);
  targets.erase(targets.begin(),
                targets.begin() + static_cast<std::ptrdiff_t>(std::min(skip, targets.size())));
  return targets;
}

// Each job that writes the data folder waits for the lock before its first step, after the
// messages and requests of what it only reads, and does its work once the lock is free.
TEST(DataLock, JobsThatWriteTheDataFolderWaitForAnotherLauncher) {
  const std::string running(config::kLauncherVersion);
  const struct {
    const char* name;
    Job job;
    bool just_updated;
    std::vector<UiMessage> before;               // sent before the wait
    std::vector<std::string> asked;              // requests made before the wait
    std::function<void(test::BuildRig&)> check;  // what the job did once the lock was free
  } cases[] = {
      {"Update",
       Job{Job::Update{}},
       false,
       {},
       {},
       [](test::BuildRig& rig) { EXPECT_EQ(test::read_file(rig.paths().current), "b-1"); }},
      {"Repair",
       Job{Job::Repair{}},
       false,
       {},
       {},
       [](test::BuildRig& rig) { EXPECT_EQ(test::read_file(rig.paths().current), "b-1"); }},
      // A release that cannot run is put back, so the launcher folder ends as it began.
      {"SelfUpdate",
       Job{Job::SelfUpdate{}},
       false,
       {},
       {test::kLauncherPath},
       [](test::BuildRig& rig) {
         EXPECT_EQ(test::read_file(*rig.rig.worker.launcher_dir / selfupdate::kLauncherExe), "installed");
       }},
      {"Start confirming a fresh update",
       Job{Job::Start{}},
       true,
       {status("Checking for launcher updates...")},
       {test::kLauncherPath},
       [](test::BuildRig& rig) {
         EXPECT_FALSE(fs::exists(*rig.rig.worker.launcher_dir / selfupdate::kUpdatePending));
         EXPECT_FALSE(fs::exists(*rig.rig.worker.launcher_dir / selfupdate::kOldExe));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::BuildRig rig;
    (void)rig.publish("b-1", kBuild);
    const fs::path launcher = *rig.rig.worker.launcher_dir;
    test::write_file(launcher / selfupdate::kLauncherExe, "installed");
    if (c.just_updated) {
      rig.service.serve_launcher(running, "the running launcher");
      test::write_file(launcher / selfupdate::kOldExe, "old");
      test::write_file(launcher / selfupdate::kUpdatePending,
                       selfupdate::Marker{running, "0.0.9-00000000", 0, true}.to_json());
      rig.rig.worker.just_updated = true;
    } else {
      rig.service.serve_launcher("9.9.9-abcdef01", "not a program at all\n");
    }
    const std::size_t asked_before = rig.service.requests().size();
    {
      // Declared in this order so that the lock is let go before the job is joined.
      std::optional<JobThread> job;
      std::optional<platform::FileLock> other = hold(rig.rig.data / "launcher.lock");
      job.emplace(rig.rig, c.job);

      ASSERT_TRUE(job->wait_for(kWaiting)) << ::testing::PrintToString(job->messages);
      std::vector<UiMessage> expected = c.before;
      expected.push_back(kWaiting);
      EXPECT_EQ(job->messages, expected);
      EXPECT_EQ(request_targets(rig.service, asked_before), c.asked);
      EXPECT_EQ(fs::exists(launcher / selfupdate::kUpdatePending), c.just_updated);
      EXPECT_FALSE(fs::exists(rig.paths().files));

      other.reset();
      job->finish();
      EXPECT_EQ(std::ranges::count(job->messages, kWaiting), 1);
    }
    c.check(rig);
  }
}

// Jobs that only read, and writing jobs that find the lock free, never say that they wait.
TEST(DataLock, OnlyAJobThatFindsTheLockTakenWaits) {
  test::BuildRig rig;
  (void)rig.publish("b-1", kBuild);
  {
    const platform::FileLock other = hold(rig.rig.data / "launcher.lock");
    for (const Job& job : {Job{Job::Refresh{}}, Job{Job::BuildAnnounced{"b-2"}}}) {
      SCOPED_TRACE(job.debug());
      JobThread reading(rig.rig, job);
      reading.finish();
      EXPECT_FALSE(reading.messages.empty());
      EXPECT_EQ(std::ranges::count(reading.messages, kWaiting), 0);
    }
  }
  rig.rig.worker.handle(Job{Job::Update{}});
  EXPECT_EQ(std::ranges::count(rig.rig.drain(), kWaiting), 0);
  EXPECT_EQ(test::read_file(rig.paths().current), "b-1");
  EXPECT_TRUE(fs::exists(rig.rig.data / "launcher.lock"));
}

// The build that another launcher installed while this one waited is not installed again.
TEST(DataLock, AnUpdateAfterTheWaitEndsWhenTheBuildIsInPlace) {
  test::BuildRig rig;
  const auto manifest = rig.publish("b-1", kBuild);
  test::BuildRig installer;  // the other launcher
  ASSERT_EQ(installer.publish("b-1", kBuild), manifest);
  std::optional<JobThread> job;
  std::optional<platform::FileLock> other = hold(rig.rig.data / "launcher.lock");
  job.emplace(rig.rig, Job{Job::Update{}});
  ASSERT_TRUE(job->wait_for(kWaiting));

  ASSERT_TRUE(installer.rig.worker.install(manifest, rig.paths(), {}));
  other.reset();
  job->finish();

  std::vector<UiMessage> expected{kWaiting, status("Checking for game updates...")};
  for (auto& message : test::refreshed(manifest, "b-1", true)) expected.push_back(message);
  EXPECT_EQ(job->messages, expected);
  EXPECT_EQ(rig.file_requests(), 0U);
}

// A lock file that cannot be made is no reason to stop: the job goes on without it.
TEST(DataLock, ALockFileThatCannotBeMadeIsLoggedAndTheJobGoesOn) {
  test::BuildRig rig;
  (void)rig.publish("b-1", kBuild);
  const fs::path lock_file = rig.rig.data / "launcher.lock";
  fs::create_directories(lock_file);
  logging::Capture capture;

  rig.rig.worker.handle(Job{Job::Update{}});

  EXPECT_EQ(std::ranges::count(rig.rig.drain(), kWaiting), 0);
  EXPECT_EQ(test::read_file(rig.paths().current), "b-1");
  const auto records = capture.with_message("could not lock the data folder");
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].level, logging::Level::kWarn);
  EXPECT_EQ(records[0].target, "tarn_launcher::worker");
  EXPECT_EQ(records[0].field("path"), lock_file.string());
  EXPECT_EQ(records[0].field("error"), std::make_error_code(std::errc::is_a_directory).message());
}

}  // namespace
}  // namespace tarn::worker
