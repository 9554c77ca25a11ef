// The job loop on a real worker thread. The worker's own job sender belongs to a separate
// channel here, so dropping the test's senders ends worker::run and the thread can be joined.
#include "worker/worker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "logging/capture.hpp"
#include "service/session_slot.hpp"
#include "support/fake_service.hpp"
#include "worker_rig.hpp"

namespace tarn::worker {
namespace {

using test::busy;
using test::error;
using test::job_done;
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

}  // namespace
}  // namespace tarn::worker
