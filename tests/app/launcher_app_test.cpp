/*
 * Tests how LauncherApp applies worker messages and how send_job hands jobs to the worker. An
 * AppFixture supplies the app, the sending end of its UI channel and a jobs channel. Messages
 * queued on ui_tx are applied in one apply_messages call with a Frame. The Shown snapshot then
 * reads back every field they may touch, the frame's close request and the jobs sent, so a case
 * fails if any field changes that it did not expect. The send_job tests cover a live worker and
 * one whose job channel is gone.
 */
#include "app/launcher_app.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/app_fixture.hpp"
#include "logging/capture.hpp"

namespace tarn::app {
namespace {

using test::AppFixture;
using test::manifest;
using Msg = worker::UiMessage;
using worker::Job;

// What the messages may change, read back from the state.
struct Shown {
  // The defaults are what a fresh app must show, so each case lists only the fields its messages
  // change.
  bool busy = false;
  std::string status = "Starting...";
  std::optional<std::string> error;
  std::optional<Msg::Progress> progress;
  std::optional<std::string> manifest_id;
  std::optional<std::string> installed;
  bool current = false;
  bool update_available = false;
  bool maintenance = false;
  std::optional<std::string> launcher_update;
  bool closed = false;
  std::vector<Job> jobs;

  friend bool operator==(const Shown&, const Shown&) = default;
};

// gtest finds PrintTo through argument-dependent lookup and uses it to print Shown values in
// failure messages; progress is shown by its label only.
void PrintTo(const Shown& s, std::ostream* os) {
  *os << "{busy " << s.busy << ", status \"" << s.status << "\", error " << s.error.value_or("-")
      << ", progress " << (s.progress ? s.progress->label : "-") << ", manifest "
      << s.manifest_id.value_or("-") << ", installed " << s.installed.value_or("-") << ", current "
      << s.current << ", update_available " << s.update_available << ", maintenance " << s.maintenance
      << ", launcher_update " << s.launcher_update.value_or("-") << ", closed " << s.closed << ", jobs";
  for (const Job& job : s.jobs) *os << " " << job.debug();
  *os << "}";
}

// The braced list must follow Shown's field order, since aggregate initialization is positional;
// the manifest reduces to its build_id and the jobs are those the fixture saw sent.
Shown shown(AppFixture& f, const Frame& frame) {
  const LauncherApp& a = f.app;
  return {a.busy,
          a.status,
          a.error,
          a.progress,
          a.manifest ? std::optional(a.manifest->build_id) : std::nullopt,
          a.installed,
          a.current,
          a.update_available,
          a.maintenance,
          a.launcher_update,
          frame.close_requested(),
          f.sent_jobs()};
}

// Wraps any message kind in a UiMessage so the case tables can list kinds directly.
Msg msg(auto kind) {
  return Msg{std::move(kind)};
}

TEST(LauncherAppMessages, EachMessageChangesOnlyItsFields) {
  const Msg::Progress half{"Downloading file 1 of 2", 5, 10};
  const Msg::Progress more{"Downloading file 2 of 2", 8, 10};
  struct Case {
    const char* name;
    std::vector<Msg> messages;
    Shown expected;
  };
  // In "a whole job in one frame" the app ends idle with no progress because JobDone and Busy
  // false follow the progress. A launcher release with no manifest sends SelfUpdate at once, which
  // clears the error and sets busy as send_job does.
  const std::vector<Case> cases = {
      {"a whole job in one frame",
       {msg(Msg::Busy{true}), msg(Msg::Status{"Checking for game updates..."}), msg(half),
        msg(Msg::JobDone{}), msg(Msg::Busy{false})},
       {.status = "Checking for game updates..."}},
      {"busy", {msg(Msg::Busy{true})}, {.busy = true}},
      {"a status clears the error",
       {msg(Msg::Error{"Cannot reach the server."}), msg(Msg::Status{"Ready to play."})},
       {.status = "Ready to play."}},
      {"an error keeps the status underneath",
       {msg(Msg::Status{"Ready to play."}), msg(Msg::Error{"Cannot reach the server."})},
       {.status = "Ready to play.", .error = "Cannot reach the server."}},
      {"status and error leave the progress",
       {msg(half), msg(Msg::Status{"s"}), msg(Msg::Error{"e"})},
       {.status = "s", .error = "e", .progress = half}},
      {"a later progress replaces an earlier one", {msg(half), msg(more)}, {.progress = more}},
      {"job done clears the progress", {msg(half), msg(Msg::JobDone{})}, {}},
      {"refreshed sets the build and nothing else",
       {msg(Msg::NewVersion{true}), msg(Msg::Maintenance{true}), msg(Msg::Error{"e"}),
        msg(Msg::Refreshed{manifest("b-2"), "b-1", false})},
       {.error = "e",
        .manifest_id = "b-2",
        .installed = "b-1",
        .update_available = true,
        .maintenance = true}},
      {"a refresh without an installed build clears the earlier one",
       {msg(Msg::Refreshed{manifest("b-1"), "b-1", true}),
        msg(Msg::Refreshed{manifest("b-2"), std::nullopt, false})},
       {.manifest_id = "b-2"}},
      {"ready",
       {msg(Msg::Refreshed{manifest("b-1"), "b-1", true})},
       {.manifest_id = "b-1", .installed = "b-1", .current = true}},
      {"new version and maintenance follow their values",
       {msg(Msg::NewVersion{true}), msg(Msg::Maintenance{true}), msg(Msg::NewVersion{false}),
        msg(Msg::Maintenance{false})},
       {}},
      {"a launcher release without a game starts the update at once",
       {msg(Msg::Error{"e"}), msg(Msg::LauncherAvailable{"0.2.0-abcdef12"})},
       {.busy = true, .jobs = {Job{Job::SelfUpdate{}}}}},
      {"close", {msg(Msg::Close{})}, {.closed = true}},
  };
  for (const Case& c : cases) {
    AppFixture f;
    // All messages are queued before the single apply_messages call, so each case checks the state
    // after a whole batch is drained.
    for (const Msg& m : c.messages) ASSERT_TRUE(f.ui_tx.send(m));
    Frame frame;
    f.app.apply_messages(frame);
    EXPECT_EQ(shown(f, frame), c.expected) << c.name;
  }
}

TEST(LauncherAppMessages, AChannelWithoutSendersIsAnEmptyOne) {
  AppFixture f;
  ASSERT_TRUE(f.ui_tx.send(msg(Msg::Status{"last words"})));
  { auto last_sender = std::move(f.ui_tx); }
  Frame frame;
  // Applied twice: the first call drains the message, and the second meets an empty channel with
  // no senders and must neither fail nor request a close.
  f.app.apply_messages(frame);
  f.app.apply_messages(frame);
  EXPECT_EQ(f.app.status, "last words");
  EXPECT_FALSE(frame.close_requested());
}

TEST(LauncherAppSendJob, ClearsTheErrorMarksBusyAndSends) {
  AppFixture f;
  f.app.error = "Cannot reach the server.";
  f.app.send_job(Job{Job::Start{}});
  EXPECT_FALSE(f.app.error);
  EXPECT_TRUE(f.app.busy);
  EXPECT_EQ(f.sent_jobs(), std::vector<Job>{Job{Job::Start{}}});
}

TEST(LauncherAppSendJob, AGoneWorkerIsShownLoggedAndKeepsEverythingBusy) {
  logging::Capture log;
  AppFixture f;
  f.app.manifest = manifest("b-1");
  // Resetting the jobs channel makes the send fail, as when the worker thread has ended.
  f.jobs.reset();
  f.app.send_job(Job{Job::Update{}});
  EXPECT_EQ(f.app.error, "The launcher's background worker stopped. Restart the launcher.");
  EXPECT_TRUE(f.app.busy);
  const auto records = log.with_message("worker thread is gone");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, logging::Level::kError);
  EXPECT_EQ(records[0].target, "tarn_launcher::app");
  EXPECT_TRUE(records[0].fields.empty());

  // Nothing that needs an idle worker works again, and a Busy false can no longer arrive.
  Frame frame;
  f.app.apply_messages(frame);
  EXPECT_TRUE(f.app.busy);
}

}  // namespace
}  // namespace tarn::app
