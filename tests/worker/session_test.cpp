// Opening sessions, the event thread's start and the renewal rule, through Worker::handle.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "logging/capture.hpp"
#include "service/service_error.hpp"
#include "service/session_slot.hpp"
#include "support/fake_service.hpp"
#include "support/service_json.hpp"
#include "tarn/config.hpp"
#include "worker/worker.hpp"
#include "worker_rig.hpp"

namespace tarn::worker {
namespace {

using service::ServiceError;
using service::session_token;
using test::FakeService;
using test::Reply;

// The error shown when a refused request stays refused, and the one shown for maintenance.
constexpr const char* kEndedSession = "The server ended the session. Try again.";
constexpr const char* kMaintenance = "The servers are being updated. Try again in a few minutes.";

// Each opening takes the next fake token, session-1 then session-2, yet only the first starts an
// event thread. The thread's args share state with the worker: the session slot shows the second
// token, setting events_stop sets args.stop, jobs sent land in the worker's own queue, and a UI
// message triggers one repaint.
TEST(OpenSession, TwoOpeningsStartOneEventThreadWithTheWorkersHandles) {
  FakeService service;
  service.serve_sessions("beta", 900);
  test::WorkerRig rig(service);
  logging::Capture capture;

  EXPECT_TRUE(rig.worker.open_session());
  EXPECT_TRUE(rig.worker.open_session());

  EXPECT_EQ(session_token(rig.worker.session), "session-2");
  ASSERT_EQ(rig.event_threads->size(), 1U);
  ASSERT_TRUE(rig.worker.events_stop.has_value());
  EventThreadArgs& args = rig.event_threads->front();
  EXPECT_EQ(args.base_url, service.url());
  EXPECT_EQ(args.launcher_dir, rig.data / "launcher");
  EXPECT_EQ(session_token(args.session), "session-2");  // the same slot, not a copy of its token
  EXPECT_FALSE(args.stop.is_set());
  rig.worker.events_stop->set();
  EXPECT_TRUE(args.stop.is_set());
  ASSERT_TRUE(args.jobs.send(Job{Job::Refresh{}}));
  EXPECT_EQ(rig.own_jobs.try_receive(), Job{Job::Refresh{}});
  args.ui.send(test::maintenance(false));
  EXPECT_EQ(rig.drain(), std::vector<UiMessage>{test::maintenance(false)});
  EXPECT_EQ(*rig.repaints, 1);

  const auto opened = capture.with_message("session opened");
  ASSERT_EQ(opened.size(), 2U);
  EXPECT_EQ(opened[0].level, logging::Level::kInfo);
  EXPECT_EQ(opened[0].field("channel"), "beta");
  EXPECT_EQ(opened[0].field("expires_in_s"), "900");
  // No log field may carry a token; every fake token begins with "session-".
  for (const auto& record : capture.records())
    for (const auto& [name, value] : record.fields)
      EXPECT_EQ(value.find("session-"), std::string::npos) << name;
}

// The event thread gets the worker's handles and uses them from its own thread; here it asks
// for a renewal, which the worker then runs as a job.
TEST(OpenSession, TheEventThreadTalksToTheWorkerAndTheWindow) {
  FakeService service;
  service.serve_sessions();
  test::WorkerRig rig(service);
  std::thread events;
  // Runs the event thread for real so that the UI and jobs handles are used from another thread;
  // the join below comes before anything is read.
  rig.worker.start_events = [&events](EventThreadArgs args) -> std::expected<void, std::error_code> {
    events = std::thread([args = std::move(args)] {
      args.ui.send(test::status(*session_token(args.session)));
      (void)args.jobs.send(Job{Job::RenewSession{}});
    });
    return {};
  };

  ASSERT_TRUE(rig.worker.open_session());
  events.join();
  auto job = rig.own_jobs.try_receive();
  ASSERT_EQ(job, Job{Job::RenewSession{}});
  // The RenewSession job opens a new session, moving the slot from session-1 to session-2.
  rig.worker.handle(std::move(*job));

  EXPECT_EQ(rig.drain(), std::vector<UiMessage>{test::status("session-1")});
  EXPECT_EQ(session_token(rig.worker.session), "session-2");
}

// The first start_events call fails: the opening still succeeds and logs one error, but
// events_stop stays empty, so the next opening tries the thread again and then keeps its stop
// flag.
TEST(OpenSession, AThreadThatFailedToStartIsTriedAgainAtTheNextOpening) {
  FakeService service;
  service.serve_sessions();
  test::WorkerRig rig(service);
  int calls = 0;
  rig.worker.start_events = [&calls](EventThreadArgs) -> std::expected<void, std::error_code> {
    if (++calls == 1) return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
    return {};
  };
  logging::Capture capture;

  EXPECT_TRUE(rig.worker.open_session());  // the opening itself succeeded
  EXPECT_FALSE(rig.worker.events_stop.has_value());
  const auto failed = capture.with_message("could not start the event thread");
  ASSERT_EQ(failed.size(), 1U);
  EXPECT_EQ(failed[0].level, logging::Level::kError);
  EXPECT_EQ(failed[0].field("error"),
            std::make_error_code(std::errc::resource_unavailable_try_again).message());

  EXPECT_TRUE(rig.worker.open_session());
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(rig.worker.events_stop.has_value());
  EXPECT_TRUE(rig.drain().empty());
}

// in_sequence serves the two replies in turn. The refused second opening leaves tok-a in the slot,
// sends one error to the window, logs a warning with the service error's text, and starts no
// second thread.
TEST(OpenSession, AFailedOpeningKeepsTheEarlierToken) {
  FakeService service;
  service.route("POST", test::kSessionPath,
                test::in_sequence({Reply::json(200, test::session_json("tok-a", "live", 60)),
                                   Reply::api_error(500, "boom", "Server exploded")}));
  test::WorkerRig rig(service);
  ASSERT_TRUE(rig.worker.open_session());
  logging::Capture capture;

  EXPECT_FALSE(rig.worker.open_session());

  EXPECT_EQ(session_token(rig.worker.session), "tok-a");
  EXPECT_EQ(rig.drain(),
            std::vector<UiMessage>{test::error("The server refused the request: Server exploded")});
  const auto warned = capture.with_message("session");
  ASSERT_EQ(warned.size(), 1U);
  EXPECT_EQ(warned[0].level, logging::Level::kWarn);
  EXPECT_EQ(warned[0].field("error"), "server error 500 boom: Server exploded");
  EXPECT_TRUE(capture.with_message("session opened").empty());
  EXPECT_EQ(rig.event_threads->size(), 1U);
}

// Start checks the launcher first. The maintenance refusal of the session raises the banner, shows
// the maintenance text and ends the job, so the build manifest is never requested and no session
// or event thread exists.
TEST(OpenSession, MaintenanceRaisesTheBannerAndEndsStartBeforeTheRefresh) {
  FakeService service;
  service.serve_launcher(std::string(config::kLauncherVersion), "exe");  // no launcher update
  service.route("POST", test::kSessionPath, Reply::api_error(503, "maintenance", "Back at noon"));
  service.serve_build_manifest(test::valid_manifest());
  test::WorkerRig rig(service);

  rig.worker.handle(Job{Job::Start{}});

  EXPECT_EQ(rig.drain(), (std::vector<UiMessage>{test::status("Checking for launcher updates..."),
                                                 test::maintenance(true), test::error(kMaintenance)}));
  EXPECT_EQ(test::request_lines(service),
            (std::vector<std::string>{"GET /api/v1/launcher -", "POST /api/v1/session -"}));
  EXPECT_EQ(session_token(rig.worker.session), std::nullopt);
  EXPECT_TRUE(rig.event_threads->empty());
}

// Renewal turns only on a service error with status 401, whatever its code, or with the code
// session_invalid under any status. The code is matched exactly, so a different case or a trailing
// blank fails it, and unreachable or malformed errors never qualify even when their text looks
// like one.
TEST(Renewal, OnlyA401OrTheCodeSessionInvalidEarnsARenewal) {
  const struct {
    ServiceError error;
    bool renew;
  } cases[] = {
      {{ServiceError::Service{401, "token_expired", ""}}, true},
      {{ServiceError::Service{401, "http_401", ""}}, true},
      {{ServiceError::Service{403, "session_invalid", "ended"}}, true},
      {{ServiceError::Service{500, "session_invalid", ""}}, true},
      {{ServiceError::Service{403, "forbidden", "no"}}, false},
      {{ServiceError::Service{403, "Session_Invalid", ""}}, false},
      {{ServiceError::Service{403, "session_invalid ", ""}}, false},
      {{ServiceError::Service{503, "maintenance", ""}}, false},
      {{ServiceError::Unreachable{"401"}}, false},
      {{ServiceError::Bad{"session_invalid"}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(needs_renewal(c.error), c.renew) << c.error.debug();
}

// Leaves the worker holding session-1 after the fake service has opened session-2 for someone
// else; the drain clears what the opening sent, so each test sees only its own messages.
class RenewalTest : public ::testing::Test {
 protected:
  RenewalTest() {
    service_.serve_sessions();
    service_.serve_build_manifest(test::valid_manifest());
    EXPECT_TRUE(rig_.worker.open_session());
    service_.open_session();  // someone else's session ends the worker's
    (void)rig_.drain();
  }

  FakeService service_;
  test::WorkerRig rig_{service_};
};

// The repeat carries the new token, and the opening's record is written before it is sent.
TEST_F(RenewalTest, ARefusedTokenIsRenewedAndTheRequestRepeated) {
  logging::Capture capture;
  std::vector<std::size_t> opened_before_build;
  const Reply manifest = service_.signed_reply(test::to_json(test::valid_manifest()));
  service_.route("GET", test::kBuildPath, [&](const test::ReceivedRequest&) {
    opened_before_build.push_back(capture.with_message("session opened").size());
    return manifest;
  });
  service_.require_session("GET", test::kBuildPath);

  rig_.worker.handle(Job{Job::Refresh{}});

  EXPECT_EQ(
      test::request_lines(service_),
      (std::vector<std::string>{"POST /api/v1/session -", "GET /api/v1/build/current Bearer session-1",
                                "POST /api/v1/session -", "GET /api/v1/build/current Bearer session-3"}));
  EXPECT_EQ(opened_before_build, std::vector<std::size_t>{1});
  EXPECT_EQ(session_token(rig_.worker.session), "session-3");
  EXPECT_EQ(rig_.drain(), (std::vector<UiMessage>{test::status("Checking for game updates..."),
                                                   test::status("The game is not installed yet."),
                                                   UiMessage{UiMessage::NewVersion{false}},
                                                   UiMessage{UiMessage::Refreshed{test::valid_manifest(), {}, false}}}));
  EXPECT_TRUE(capture.with_message("build manifest").empty());
  EXPECT_EQ(rig_.event_threads->size(), 1U);
}

// The first answer decides whether the request is renewed; the second stands whatever it is.
TEST_F(RenewalTest, WhichRefusalsAreRenewed) {
  const std::vector<UiMessage> refreshed{test::status("The game is not installed yet."),
                                         UiMessage{UiMessage::NewVersion{false}},
                                         UiMessage{UiMessage::Refreshed{test::valid_manifest(), {}, false}}};
  const struct {
    const char* name;
    Reply refusal;
    bool renewed;
    std::vector<UiMessage> messages;  // after "Checking for game updates..."
  } cases[] = {
      {"401 with another code", Reply::api_error(401, "token_expired", "Expired"), true, refreshed},
      {"401 without a body", Reply{.status = 401}, true, refreshed},
      {"session_invalid with 403", Reply::api_error(403, "session_invalid", ""), true, refreshed},
      {"403 with another code",
       Reply::api_error(403, "forbidden", "Not for you"),
       false,
       {test::error("The server refused the request: Not for you")}},
      {"maintenance",
       Reply::api_error(503, "maintenance", ""),
       false,
       {test::maintenance(true), test::error(kMaintenance)}},
  };
  const Reply manifest = service_.signed_reply(test::to_json(test::valid_manifest()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Routed anew for each case, so each one starts at the first reply.
    service_.route("GET", test::kBuildPath, test::in_sequence({c.refusal, manifest}));
    const std::size_t before = service_.requests().size();

    rig_.worker.handle(Job{Job::Refresh{}});

    std::vector<std::string> methods;
    const auto requests = service_.requests();
    for (std::size_t i = before; i < requests.size(); ++i) methods.push_back(requests[i].method);
    const std::vector<std::string> expected_methods =
        c.renewed ? std::vector<std::string>{"GET", "POST", "GET"} : std::vector<std::string>{"GET"};
    EXPECT_EQ(methods, expected_methods);
    std::vector<UiMessage> expected{test::status("Checking for game updates...")};
    expected.insert(expected.end(), c.messages.begin(), c.messages.end());
    EXPECT_EQ(rig_.drain(), expected);
  }
}

// Every GET is refused with session_invalid, so the request is renewed once, and the repeat's
// refusal stands: the window shows the ended-session error and one "build manifest" record carries
// the status, code and message.
TEST_F(RenewalTest, TheRepeatedRequestIsNeverRenewedAgain) {
  service_.route("GET", test::kBuildPath, Reply::api_error(401, "session_invalid", "ended"));
  logging::Capture capture;

  rig_.worker.handle(Job{Job::Refresh{}});

  EXPECT_EQ(
      test::request_lines(service_),
      (std::vector<std::string>{"POST /api/v1/session -", "GET /api/v1/build/current Bearer session-1",
                                "POST /api/v1/session -", "GET /api/v1/build/current Bearer session-3"}));
  EXPECT_EQ(rig_.drain(), (std::vector<UiMessage>{test::status("Checking for game updates..."),
                                                  test::error(kEndedSession)}));
  const auto warned = capture.with_message("build manifest");
  ASSERT_EQ(warned.size(), 1U);
  EXPECT_EQ(warned[0].field("error"), "server error 401 session_invalid: ended");
}

// The window reads the opening's own report first, then the refresh's report of the refusal.
TEST_F(RenewalTest, AFailedRenewalLeavesTheFirstRefusal) {
  service_.route("POST", test::kSessionPath, Reply::api_error(503, "maintenance", ""));
  service_.require_session("GET", test::kBuildPath);

  rig_.worker.handle(Job{Job::Refresh{}});

  EXPECT_EQ(test::request_lines(service_),
            (std::vector<std::string>{"POST /api/v1/session -", "GET /api/v1/build/current Bearer session-1",
                                      "POST /api/v1/session -"}));
  EXPECT_EQ(rig_.drain(),
            (std::vector<UiMessage>{test::status("Checking for game updates..."), test::maintenance(true),
                                    test::error(kMaintenance), test::error(kEndedSession)}));
  EXPECT_EQ(session_token(rig_.worker.session), "session-1");
}

}  // namespace
}  // namespace tarn::worker
