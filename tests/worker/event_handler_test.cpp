// What each signal of the event stream asks of the worker and tells the window.
#include "worker/event_handler.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "logging/capture.hpp"
#include "support/temp_dir.hpp"
#include "tarn/config.hpp"
#include "worker/channel.hpp"
#include "worker_rig.hpp"

namespace tarn::worker {
namespace {

namespace fs = std::filesystem;

// A handler whose channels' far ends are the test's.
struct HandlerRig {
  // Builds both channels first and hands them to the private constructor, which splits each pair:
  // the senders go into the handler and the receivers stay with the rig, so a test reads exactly
  // what the handler sent.
  HandlerRig() : HandlerRig(channel<Job>(), channel<UiMessage>()) {}

  // Takes every job sent so far without waiting, stopping at the first empty try_receive; an empty
  // vector means no job was sent.
  std::vector<Job> jobs() {
    std::vector<Job> out;
    while (auto job = job_rx.try_receive()) out.push_back(std::move(*job));
    return out;
  }
  std::vector<UiMessage> messages() {
    std::vector<UiMessage> out;
    while (auto message = ui_rx.try_receive()) out.push_back(std::move(*message));
    return out;
  }

  // Declared before handler on purpose: members are initialised in declaration order, so
  // launcher.path() already exists when the constructor builds handler from it.
  test::TempDir launcher;
  Receiver<Job> job_rx;
  Receiver<UiMessage> ui_rx;
  // Tests may reset its launcher_dir, which is how a handler with no launcher folder is set up.
  EventHandler handler;

 private:
  // The repaint callback does nothing, so only the messages on the channel are observed.
  HandlerRig(std::pair<Sender<Job>, Receiver<Job>> jobs, std::pair<Sender<UiMessage>, Receiver<UiMessage>> ui)
      : job_rx(std::move(jobs.second)),
        ui_rx(std::move(ui.second)),
        handler{.jobs = std::move(jobs.first),
                .ui = {.tx = std::move(ui.first), .repaint = [] {}},
                .launcher_dir = launcher.path()} {}
};

TEST(EventHandler, EachSignalBecomesItsJobsAndMessages) {
  const struct {
    const char* name;
    events::StreamSignal signal;
    std::vector<Job> jobs;
    std::vector<UiMessage> messages;
  } cases[] = {
      {"build announced",
       events::Event{events::UpdateAvailable{"b-7"}},
       {Job{Job::BuildAnnounced{"b-7"}}},
       {}},
      {"maintenance started", events::Event{events::MaintenanceStarted{}}, {}, {test::maintenance(true)}},
      {"maintenance over",
       events::Event{events::MaintenanceOver{}},
       {Job{Job::Refresh{}}},
       {test::maintenance(false)}},
      {"token refused", events::TokenRefused{}, {Job{Job::RenewSession{}}}, {}},
      {"launcher release",
       events::Event{events::LauncherUpdate{"9.9.9-00000000"}},
       {},
       {UiMessage{UiMessage::LauncherAvailable{"9.9.9-00000000"}}}},
  };
  // Each case gets a fresh rig, so no job or message from an earlier case can reach the
  // comparisons, which check both order and count.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerRig rig;
    rig.handler.handle(c.signal);
    EXPECT_EQ(rig.jobs(), c.jobs);
    EXPECT_EQ(rig.messages(), c.messages);
  }
}

// The failed version is read from update_failed in the launcher folder and trimmed, but the
// event's version is compared as sent; for example " 9.9.9-00000000" does not match a failed
// "9.9.9-00000000" and is offered.
TEST(EventHandler, ALauncherReleaseIsOfferedUnlessItRunsOrFailedBefore) {
  const std::string running(config::kLauncherVersion);
  const struct {
    const char* name;
    const char* failed;  // update_failed; null: none
    bool launcher_dir;
    std::string version;
    bool offered;
  } cases[] = {
      {"the running version", nullptr, true, running, false},
      {"the failed version", "9.9.9-00000000", true, "9.9.9-00000000", false},
      {"the failed version, trimmed when read", " 9.9.9-00000000\n", true, "9.9.9-00000000", false},
      {"blanks around the event's version count", "9.9.9-00000000", true, " 9.9.9-00000000", true},
      {"another version", "9.9.9-00000000", true, "9.9.8-00000000", true},
      {"no launcher folder, so no failed version", "9.9.9-00000000", false, "9.9.9-00000000", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerRig rig;
    // The file is written before the event is handled, since the handler reads it at that point.
    if (c.failed != nullptr) test::write_file(rig.launcher / "update_failed", c.failed);
    // With no launcher folder there is nowhere to read update_failed from, so even a written
    // failed version blocks nothing.
    if (!c.launcher_dir) rig.handler.launcher_dir.reset();
    rig.handler.handle(events::Event{events::LauncherUpdate{c.version}});
    EXPECT_EQ(rig.messages().size(), c.offered ? 1U : 0U);
    EXPECT_TRUE(rig.jobs().empty());
  }
}

TEST(EventHandler, AGoneWorkerDropsTheJobAfterTheWindowWasTold) {
  HandlerRig rig;
  { Receiver<Job> gone = std::move(rig.job_rx); }
  logging::Capture capture;

  // MaintenanceOver sends a Refresh job and a maintenance(false) message; the message must still
  // arrive although its job is dropped, while UpdateAvailable sends only a job.
  rig.handler.handle(events::Event{events::MaintenanceOver{}});
  rig.handler.handle(events::Event{events::UpdateAvailable{"b-1"}});

  EXPECT_EQ(rig.messages(), std::vector<UiMessage>{test::maintenance(false)});
  const auto dropped = capture.with_message("worker gone; event dropped");
  // One warning per dropped job: the Refresh and the BuildAnnounced.
  ASSERT_EQ(dropped.size(), 2U);
  EXPECT_EQ(dropped[0].level, logging::Level::kWarn);
  EXPECT_EQ(dropped[0].target, "tarn_launcher::worker");
  EXPECT_TRUE(dropped[0].fields.empty());
}

}  // namespace
}  // namespace tarn::worker
