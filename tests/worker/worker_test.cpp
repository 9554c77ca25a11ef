// The job loop on a real worker thread. The worker's own job sender belongs to a separate
// channel here, so dropping the test's senders ends worker::run and the thread can be joined.
#include "worker/worker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "build_rig.hpp"
#include "events/event.hpp"
#include "logging/capture.hpp"
#include "service/session_slot.hpp"
#include "support/fake_service.hpp"
#include "support/service_json.hpp"
#include "tarn/config.hpp"
#include "worker/event_handler.hpp"
#include "worker_rig.hpp"

namespace tarn::worker {
namespace {

using test::busy;
using test::error;
using test::job_done;
using test::maintenance;
using test::Reply;
using test::status;

// Sends `jobs` in order, lets the senders go and waits for the worker thread to end.
void run_to_end(Worker worker, std::vector<Job> jobs) {
  auto [tx, rx] = channel<Job>();
  for (Job& job : jobs) ASSERT_TRUE(tx.send(std::move(job)));
  std::thread thread(run, std::move(rx), std::move(worker));
  { auto gone = std::move(tx); }
  thread.join();
}

TEST(JobLoop, EveryJobRunsBetweenBusyAndJobDoneOneAfterAnother) {
  test::FakeService service;
  test::WorkerRig rig(service);
  logging::Capture capture;

  // Without a session token these jobs send nothing of their own.
  run_to_end(std::move(rig.worker), {Job{Job::Refresh{}}, Job{Job::BuildAnnounced{"b \"2\""}}});

  EXPECT_EQ(rig.drain(), (std::vector<UiMessage>{busy(true), job_done(), busy(false), busy(true), job_done(),
                                                 busy(false)}));
  EXPECT_EQ(*rig.repaints, 6);
  std::vector<std::string> logged;
  for (const auto& record : capture.with_message("job")) {
    EXPECT_EQ(record.level, logging::Level::kDebug);
    EXPECT_EQ(record.target, "tarn_launcher::worker");
    logged.push_back(record.field("cmd").value_or("(none)"));
  }
  EXPECT_EQ(logged, (std::vector<std::string>{"Refresh", R"(BuildAnnounced("b \"2\""))"}));
  EXPECT_TRUE(service.requests().empty());
}

TEST(JobLoop, StartWithoutTheServiceShowsTheErrorAndOpensNoSession) {
  test::FakeService service;
  test::WorkerRig rig(service);
  rig.worker.client.base_url = test::closed_url();
  const service::SessionSlot slot = rig.worker.session;
  logging::Capture capture;

  run_to_end(std::move(rig.worker), {Job{Job::Start{}}});

  EXPECT_EQ(rig.drain(), (std::vector<UiMessage>{
                             busy(true), status("Checking for launcher updates..."),
                             error("Cannot reach the server. Check your internet connection and try again."),
                             job_done(), busy(false)}));
  EXPECT_EQ(service::session_token(slot), std::nullopt);
  EXPECT_TRUE(rig.event_threads->empty());
  const auto warned = capture.with_message("launcher manifest");
  ASSERT_EQ(warned.size(), 1U);
  EXPECT_EQ(warned[0].level, logging::Level::kWarn);
  // The transport's own text, not the error's display ("cannot reach the server: ...").
  const std::string text = warned[0].field("error").value_or("");
  EXPECT_TRUE(text.ends_with("Couldn't connect to server")) << text;
  EXPECT_FALSE(text.starts_with("cannot reach the server")) << text;
  EXPECT_TRUE(capture.with_message("session").empty());
}

// The messages of one job on the loop: `sent` between Busy(true) and JobDone, Busy(false).
std::vector<UiMessage> one_job(std::vector<UiMessage> sent) {
  sent.insert(sent.begin(), busy(true));
  sent.push_back(job_done());
  sent.push_back(busy(false));
  return sent;
}

// The banner that the worker raised for a refused session or build manifest goes down with its
// next success, right after it and once: the event stream that would lower it may not have been
// connected then. A banner that only the stream raised stays the stream's to lower.
TEST(MaintenanceBanner, TheWorkerLowersOnlyTheBannerItRaised) {
  const Reply refused = Reply::api_error(503, "maintenance", "Back at noon");
  const UiMessage launcher_check = status("Checking for launcher updates...");
  const UiMessage game_check = status("Checking for game updates...");
  const UiMessage refused_error = error("The servers are being updated. Try again in a few minutes.");
  const std::vector<UiMessage> found = test::refreshed(test::valid_manifest(), std::nullopt, false);
  const auto then_found = [&found](std::vector<UiMessage> first) {
    first.insert(first.end(), found.begin(), found.end());
    return first;
  };
  const std::vector<UiMessage> refreshed = then_found({game_check});
  const struct {
    const char* name;
    bool session_refused_first;
    bool manifest_refused_first;
    bool stream_raises;  // as soon as the event thread starts
    std::vector<Job> jobs;
    std::vector<std::vector<UiMessage>> messages;  // of each job, between its Busy messages
  } cases[] = {
      {"session refused, then Start again",
       true,
       false,
       false,
       {Job{Job::Start{}}, Job{Job::Start{}}, Job{Job::Refresh{}}},
       {{launcher_check, maintenance(true), refused_error},
        then_found({launcher_check, maintenance(false), game_check}),
        refreshed}},
      {"build manifest refused, then Refresh",
       false,
       true,
       false,
       {Job{Job::Start{}}, Job{Job::Refresh{}}, Job{Job::Refresh{}}},
       {{launcher_check, game_check, maintenance(true), refused_error},
        then_found({game_check, maintenance(false)}),
        refreshed}},
      {"raised by the stream only",
       false,
       false,
       true,
       {Job{Job::Start{}}, Job{Job::Refresh{}}},
       {then_found({launcher_check, maintenance(true), game_check}), refreshed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeService service;
    service.serve_launcher(std::string(config::kLauncherVersion), "exe");
    const Reply session = Reply::json(200, test::session_json("tok", "live", 60));
    service.route(
        "POST", test::kSessionPath,
        c.session_refused_first ? test::in_sequence({refused, session}) : test::in_sequence({session}));
    const Reply manifest = service.signed_reply(test::to_json(test::valid_manifest()));
    service.route(
        "GET", test::kBuildPath,
        c.manifest_refused_first ? test::in_sequence({refused, manifest}) : test::in_sequence({manifest}));
    test::WorkerRig rig(service);
    if (c.stream_raises) {
      rig.worker.start_events = [](EventThreadArgs args) -> std::expected<void, std::error_code> {
        EventHandler{.jobs = args.jobs, .ui = args.ui, .launcher_dir = args.launcher_dir}.handle(
            events::Event{events::MaintenanceStarted{}});
        return {};
      };
    }

    run_to_end(std::move(rig.worker), c.jobs);

    std::vector<UiMessage> expected;
    for (const auto& job : c.messages) {
      const auto framed = one_job(job);
      expected.insert(expected.end(), framed.begin(), framed.end());
    }
    EXPECT_EQ(rig.drain(), expected);
  }
}

}  // namespace
}  // namespace tarn::worker
