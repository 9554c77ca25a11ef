// The Start job, driven through Worker::handle.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logging/capture.hpp"
#include "proto/records.hpp"
#include "service/session_slot.hpp"
#include "support/fake_service.hpp"
#include "support/service_json.hpp"
#include "tarn/config.hpp"
#include "worker/worker.hpp"
#include "worker_rig.hpp"

namespace tarn::worker {
namespace {

using test::FakeService;
using test::Reply;

// Launcher manifest as the case says, sessions, and the current build behind the latest token.
void serve(FakeService& service, Reply launcher) {
  service.route("GET", test::kLauncherPath, std::move(launcher));
  service.serve_sessions();
  service.serve_build_manifest(test::valid_manifest());
  service.require_session("GET", test::kBuildPath);
}

// Whatever the launcher check finds, short of no answer at all, the game goes on: a session
// opens and the refresh follows. A failed check is logged, never shown.
TEST(StartJob, AnyAnswerToTheLauncherCheckLeadsToASessionAndARefresh) {
  const struct {
    const char* name;
    Reply (*launcher)(const FakeService& service, const std::string& payload);
    std::optional<std::string> logged;  // the start of the error record's text, if one is expected
  } cases[] = {
      {"the running release", [](const FakeService& s, const std::string& p) { return s.signed_reply(p); },
       std::nullopt},
      {"refused",
       [](const FakeService&, const std::string&) { return Reply::api_error(500, "oops", "Broken"); },
       "server error 500 oops: Broken"},
      {"signature does not match",
       [](const FakeService&, const std::string& p) {
         return Reply::json(200, test::envelope_json(p, std::string(128, '0')));
       },
       "bad response: "},
      {"not an envelope", [](const FakeService&, const std::string&) { return Reply::json(200, "[]"); },
       "bad response: "},
  };
  const std::string payload = test::to_json(launcher_proto::LauncherManifest{
      .version = std::string(config::kLauncherVersion), .size = 3, .sha256 = std::string(64, 'a')});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    serve(service, c.launcher(service, payload));
    test::WorkerRig rig(service);
    logging::Capture capture;

    rig.worker.handle(Job{Job::Start{}});

    EXPECT_EQ(test::request_lines(service),
              (std::vector<std::string>{"GET /api/v1/launcher -", "POST /api/v1/session -",
                                        "GET /api/v1/build/current Bearer session-1"}));
    EXPECT_EQ(service::session_token(rig.worker.session), "session-1");
    const auto messages = rig.drain();
    ASSERT_GE(messages.size(), 2U);
    EXPECT_EQ(messages[0], test::status("Checking for launcher updates..."));
    EXPECT_EQ(messages[1], test::status("Checking for game updates..."));
    for (const auto& message : messages)
      EXPECT_FALSE(std::holds_alternative<UiMessage::Error>(message.kind)) << message.debug();

    const auto records = capture.with_message("launcher manifest");
    if (!c.logged) {
      EXPECT_TRUE(records.empty());
    } else {
      ASSERT_EQ(records.size(), 1U);
      EXPECT_EQ(records[0].level, logging::Level::kError);
      const std::string text = records[0].field("error").value_or("(none)");
      EXPECT_TRUE(text.starts_with(*c.logged)) << text;
    }
  }
}

// The window closes while the launcher check is under way: what is sent after is dropped
// without a repaint, and the job still opens the session and refreshes.
TEST(StartJob, AClosedWindowDoesNotStopTheJob) {
  FakeService service;
  test::WorkerRig rig(service);
  std::optional<Receiver<UiMessage>> window(std::move(rig.messages));
  const std::string payload = test::to_json(launcher_proto::LauncherManifest{
      .version = std::string(config::kLauncherVersion), .size = 1, .sha256 = std::string(64, 'a')});
  const Reply answer = service.signed_reply(payload);
  service.route("GET", test::kLauncherPath, [&window, answer](const test::ReceivedRequest&) {
    window.reset();  // the test thread is inside handle(), waiting for this answer
    return answer;
  });
  service.serve_sessions();
  service.serve_build_manifest(test::valid_manifest());
  service.require_session("GET", test::kBuildPath);

  rig.worker.handle(Job{Job::Start{}});

  EXPECT_EQ(*rig.repaints, 1);  // the status before the check only
  EXPECT_EQ(service::session_token(rig.worker.session), "session-1");
  EXPECT_EQ(test::request_lines(service).back(), "GET /api/v1/build/current Bearer session-1");
}

}  // namespace
}  // namespace tarn::worker
