/*
 * Drives the event loop `run` against a scripted fake service and checks what it hands on, what it
 * logs and how long it waits. Time is replaced by Sleeper, whose sleep function records each slice
 * the loop asks for (250 ms in these runs). It files each slice under an epoch, usually the number
 * of connection requests so far, and sets the shared stop flag after a fixed number of slices,
 * which is how each test ends the loop. Most tests run the loop on the test thread through
 * RunTest::run_against, with a Watchdog guarding those that could hang. TearDown then checks every
 * captured log record for leaked secrets and for its target.
 */
#include "events/run.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "events/start_thread.hpp"
#include "logging/capture.hpp"
#include "support/fake_service.hpp"
#include "support/silent_listener.hpp"

namespace tarn::events {
namespace {

using test::FakeService;
using test::WsScript;
using test::WsStep;
using namespace std::chrono_literals;

// The space and the slash would change if the token were encoded into an address, but the prefix
// "s3cret" would not. TearDown searches for that prefix, so the plain form, the encoded form and
// every renewed "s3cret-" token are all caught.
constexpr std::string_view kToken = "s3cret tok/en";

// Stands in for the clock: records every slice and returns at once. The stop flag is set once
// `stop_after` slices have passed, so no test spins.
class Sleeper {
 public:
  // The stored StopFlag is a copy. Setting it ends the `run` that was given stop_, so copies share
  // one flag.
  Sleeper(StopFlag stop, std::size_t stop_after) : stop_(std::move(stop)), stop_after_(stop_after) {}

  // Called before each slice is recorded, with the number of slices so far.
  std::function<void(std::size_t)> on_slice;
  // What a slice is filed under (say, the number of connection attempts so far).
  std::function<std::size_t()> epoch = [] { return std::size_t{0}; };

  // The loop calls the returned function once per slice. The lock matters when start_thread runs
  // the loop on another thread while the test reads slices().
  Sleep sleep() {
    return [this](std::chrono::milliseconds slice) {
      std::lock_guard lock(mutex_);
      // on_slice sees the count before this slice is added, so on_slice(4) runs at the start of
      // the fifth slice.
      if (on_slice) on_slice(slices_.size());
      slices_.push_back(slice);
      // epoch() is asked at every slice. With epoch set to the request count, waits()[n] is the
      // total slept after the nth request and before the next one.
      waits_[epoch()] += slice;
      // With stop_after = 4, the fourth slice sets the flag. The tests then expect no further
      // slice, which is why counts like (1 + 2) * 4 end exactly at the end of a wait.
      if (slices_.size() >= stop_after_) stop_.set();
    };
  }

  [[nodiscard]] std::vector<std::chrono::milliseconds> slices() const {
    std::lock_guard lock(mutex_);
    return slices_;
  }
  // The total wait filed under each epoch.
  [[nodiscard]] std::map<std::size_t, std::chrono::milliseconds> waits() const {
    std::lock_guard lock(mutex_);
    return waits_;
  }

 private:
  StopFlag stop_;
  std::size_t stop_after_;
  // Mutable so that the const getters can lock it.
  mutable std::mutex mutex_;
  std::vector<std::chrono::milliseconds> slices_;
  std::map<std::size_t, std::chrono::milliseconds> waits_;
};

// Sets the stop flag after half a minute unless it is destroyed first, so a loop that would hang
// ends and its test fails instead.
class Watchdog {
 public:
  explicit Watchdog(StopFlag stop)
      : thread_([stop = std::move(stop)](std::stop_token done) mutable {
          // Nothing notifies this variable, so the wait ends only at 30 s or when the jthread's
          // stop is requested.
          std::mutex mutex;
          std::condition_variable_any woken;
          std::unique_lock lock(mutex);
          if (!woken.wait_for(lock, done, 30s, [] { return false; })) stop.set();
        }) {}

 private:
  // The jthread's destructor requests stop and joins, so the wait ends before the Watchdog is
  // gone.
  std::jthread thread_;
};

class RunTest : public testing::Test {
 protected:
  void TearDown() override {
    // Neither the token, encoded or not, nor the stream's address ever reaches a record.
    for (const logging::CapturedRecord& record : capture_.records()) {
      std::string all = record.target + " " + record.message;
      for (const auto& [name, value] : record.fields) all += " " + name + "=" + value;
      EXPECT_EQ(all.find("s3cret"), std::string::npos) << all;
      EXPECT_EQ(all.find("/api/v1/events"), std::string::npos) << all;
      // Every record must come from the events target, whatever its message.
      EXPECT_EQ(record.target, "tarn_launcher::events") << all;
    }
  }

  ConnectOptions trusting(const FakeService& service) {
    // Ten seconds is far above what a local fake needs, so only a hang would reach it.
    ConnectOptions options{.ca_file = std::nullopt, .timeout = 10s};
    // Only a TLS fake has a certificate file; a plain one leaves ca_file empty.
    if (!service.certificate_file().empty()) options.ca_file = service.certificate_file();
    return options;
  }

  // Runs the loop on this thread until the sleeper sets the stop flag.
  void run_against(const std::string& base, Sleeper& sleeper, ConnectOptions connect = {}) {
    // Signals are appended to signals_ in the order the loop hands them on.
    run([this](StreamSignal signal) { signals_.push_back(std::move(signal)); }, base, slot_, stop_,
        RunOptions{.connect = std::move(connect), .sleep = sleeper.sleep()});
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& record : capture_.records()) out.push_back(record.message);
    return out;
  }

  // Gives one value per record with this message, in log order, and "-" where the field is absent,
  // so tests can assert that a field is missing at a given position.
  std::vector<std::string> field_values(std::string_view message, std::string_view field) const {
    std::vector<std::string> out;
    for (const auto& record : capture_.with_message(message))
      out.push_back(record.field(field).value_or("-"));
    return out;
  }

  logging::Capture capture_;
  // The session token that `run` reads; tests replace it to simulate a new or renewed session.
  service::SessionSlot slot_;
  // Loops that run more than once assign a fresh flag here, because the previous sleeper has
  // already set the old one.
  StopFlag stop_;
  std::vector<StreamSignal> signals_;
};

TEST_F(RunTest, BacksOffOneTwoFourEightSixteenThenThirtySeconds) {
  FakeService service;
  service.websocket().always(WsScript::refuse(500));
  slot_.replace(std::string(kToken));
  // The waits sum to 91 s, which is 364 slices of 250 ms, so the flag is set exactly as the
  // seventh wait ends.
  Sleeper sleeper(stop_, (1 + 2 + 4 + 8 + 16 + 30 + 30) * 4);
  sleeper.epoch = [&] { return service.websocket().requests().size(); };

  run_against(service.url(), sleeper);

  // Each failed attempt doubles the next wait from 1 s up to a 30 s cap: 1, 2, 4, 8, 16, 30, 30.
  const std::map<std::size_t, std::chrono::milliseconds> waits = {{1, 1s},  {2, 2s},  {3, 4s}, {4, 8s},
                                                                  {5, 16s}, {6, 30s}, {7, 30s}};
  EXPECT_EQ(sleeper.waits(), waits);
  for (const auto slice : sleeper.slices()) EXPECT_EQ(slice, 250ms);
  EXPECT_EQ(field_values("event stream connect failed", "retry_s"),
            (std::vector<std::string>{"1", "2", "4", "8", "16", "30", "30"}));
  EXPECT_EQ(field_values("event stream connect failed", "error")[0],
            "the service answered 500 instead of switching protocols");
  // A 500 is a failed connect and not a token refusal, so nothing is handed on.
  EXPECT_TRUE(signals_.empty());
}

TEST_F(RunTest, ARefusedTokenIsReportedAndNotTriedAgainUntilTheSlotChanges) {
  for (const unsigned status : {401U, 403U}) {
    SCOPED_TRACE(status);
    FakeService service;
    // Only the first request is refused; every later one is accepted and closed by the service.
    service.websocket().next(WsScript::refuse(status));
    service.websocket().always(WsScript::accept({WsStep::close()}));
    StopFlag stop;
    stop_ = stop;
    signals_.clear();
    slot_.replace(std::string(kToken));
    // Two polls with the refused token, then a renewed session with the same token (still
    // refused), then a new one; the wait after the connection stops the run.
    Sleeper sleeper(stop, 4 * 4);
    // A replacement with the same token does not bring a new attempt; only a new token does.
    sleeper.on_slice = [&](std::size_t slices) {
      if (slices == 4) slot_.replace(std::string(kToken));
      if (slices == 8) slot_.replace("s3cret-renewed");
    };
    sleeper.epoch = [&] { return service.websocket().requests().size(); };

    run_against(service.url(), sleeper);

    const auto requests = service.websocket().requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].token, kToken);
    EXPECT_EQ(requests[1].token, "s3cret-renewed");
    EXPECT_EQ(signals_, std::vector<StreamSignal>{TokenRefused{}});
    // 12 slices (3 s) fall under epoch 1, so the token set before slice 8 is first used after
    // slice 11. After the accepted connection, a 1 s wait leads to the 16th slice, which stops the
    // run.
    EXPECT_EQ(sleeper.waits(), (std::map<std::size_t, std::chrono::milliseconds>{{1, 3s}, {2, 1s}}));
    EXPECT_EQ(field_values("event stream refused the session token", "status").back(),
              std::to_string(status));
    // A refused token is logged under its own message and not also as a connect failure.
    EXPECT_TRUE(capture_.with_message("event stream connect failed").empty());
  }
}

TEST_F(RunTest, RefusalsBackOffLikeOtherFailedAttemptsAndAnOpenedConnectionResetsTheWait) {
  FakeService service;
  // The queue is 500, 401, 403, then one accepted and closed connection, then 401 and 500.
  for (const unsigned status : {500U, 401U, 403U}) service.websocket().next(WsScript::refuse(status));
  service.websocket().next(WsScript::accept({WsStep::close()}));
  for (const unsigned status : {401U, 500U}) service.websocket().next(WsScript::refuse(status));
  slot_.replace(std::string(kToken));
  // The waits sum to 14 s, which is 56 slices; the run stops as the wait after the final 500 ends.
  Sleeper sleeper(stop_, (1 + 2 + 4 + 1 + 2 + 4) * 4);
  sleeper.epoch = [&] { return service.websocket().requests().size(); };
  // The worker's part: every refusal gets a new session at once.
  int renewals = 0;
  Watchdog watchdog(stop_);

  run(
      [&](StreamSignal signal) {
        signals_.push_back(std::move(signal));
        // A new token arrives before the loop waits, so any wait after a refusal comes from the
        // back-off and not from waiting for the slot.
        slot_.replace("s3cret-" + std::to_string(++renewals));
      },
      service.url(), slot_, stop_, RunOptions{.connect = {}, .sleep = sleeper.sleep()});

  // The doubling runs 1, 2, 4 across the 500 and the two refusals. The opened fourth connection
  // resets it, so the next waits are 1 and 2 again, and the final 500 gets 4.
  EXPECT_EQ(sleeper.waits(), (std::map<std::size_t, std::chrono::milliseconds>{
                                 {1, 1s}, {2, 2s}, {3, 4s}, {4, 1s}, {5, 2s}, {6, 4s}}));
  EXPECT_EQ(service.websocket().requests().size(), 6U);
  EXPECT_EQ(signals_, (std::vector<StreamSignal>{TokenRefused{}, TokenRefused{}, TokenRefused{}}));
  EXPECT_EQ(field_values("event stream refused the session token", "status"),
            (std::vector<std::string>{"401", "403", "401"}));
  // Refusal records carry no retry_s, though the loop still waits.
  EXPECT_EQ(field_values("event stream refused the session token", "retry_s"),
            (std::vector<std::string>{"-", "-", "-"}));
  EXPECT_EQ(field_values("event stream connect failed", "retry_s"), (std::vector<std::string>{"1", "4"}));
}

TEST_F(RunTest, ARefusingServiceIsAskedWithNewTokensNoMoreOftenThanTheBackOffAllows) {
  FakeService service;
  service.websocket().always(WsScript::refuse(401));
  slot_.replace(std::string(kToken));
  // The same 91 s as the plain back-off test: renewed tokens do not shorten any wait.
  Sleeper sleeper(stop_, (1 + 2 + 4 + 8 + 16 + 30 + 30) * 4);
  sleeper.epoch = [&] { return service.websocket().requests().size(); };
  int renewals = 0;
  Watchdog watchdog(stop_);

  run([&](StreamSignal) { slot_.replace("s3cret-" + std::to_string(++renewals)); }, service.url(), slot_,
      stop_, RunOptions{.connect = {}, .sleep = sleeper.sleep()});

  EXPECT_EQ(sleeper.waits(), (std::map<std::size_t, std::chrono::milliseconds>{
                                 {1, 1s}, {2, 2s}, {3, 4s}, {4, 8s}, {5, 16s}, {6, 30s}, {7, 30s}}));
  // Seven requests, each refused once, so the handler renews seven times.
  EXPECT_EQ(renewals, 7);
}

TEST_F(RunTest, AClosingTheServiceStartsEndsWithinTheBoundAndTheNextConnectionComesASecondLater) {
  using Transport = FakeService::Transport;
  struct Case {
    std::string name;
    Transport transport;
    std::vector<WsStep> steps;
    std::vector<std::string> read_failures;
  };
  const std::string bad_utf8 = "The WebSocket frame payload was not valid utf8";
  const Case cases[] = {
      {"close frame, then silence", Transport::kPlain, {WsStep::bare_close(), WsStep::silence()}, {}},
      {"close frame, then silence over TLS", Transport::kTls, {WsStep::bare_close(), WsStep::silence()}, {}},
      {"invalid text, then silence",
       Transport::kPlain,
       {WsStep::invalid_text(), WsStep::silence()},
       {bad_utf8}},
      {"invalid text, then silence over TLS",
       Transport::kTls,
       {WsStep::invalid_text(), WsStep::silence()},
       {bad_utf8}},
      {"close frame, then a reset once answered",
       Transport::kPlain,
       {WsStep::bare_close(), WsStep::await_client(), WsStep::reset()},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service(c.transport);
    // This script is used for the first request only; nothing is queued after it.
    service.websocket().next(WsScript{.answer = std::nullopt, .steps = c.steps, .read_client = false});
    StopFlag stop;
    stop_ = stop;
    // capture_ keeps records across cases, so only those logged from here on are compared.
    const std::size_t before = capture_.records().size();
    slot_.replace(std::string(kToken));
    // One 1 s wait after the first connection ends sets the flag, so each case makes one
    // connection.
    Sleeper sleeper(stop, 4);
    sleeper.epoch = [&] { return service.websocket().requests().size(); };
    ConnectOptions connect = trusting(service);
    // The closing bound under test. A service that sends a close and then stays silent, or resets
    // once the client answers, must not keep the loop beyond it.
    connect.closing = 100ms;
    Watchdog watchdog(stop);

    run_against(service.url(), sleeper, connect);

    // Because the connection opened, the next attempt comes after 1 s and not after a back-off.
    EXPECT_EQ(sleeper.waits(), (std::map<std::size_t, std::chrono::milliseconds>{{1, 1s}}));
    std::vector<std::string> expected = {"event stream connected"};
    std::vector<std::string> failures;
    for (std::size_t i = 0; i < c.read_failures.size(); ++i)
      expected.emplace_back("event stream read failed");
    expected.emplace_back("event stream closed");
    std::vector<std::string> seen;
    const auto records = capture_.records();
    for (std::size_t i = before; i < records.size(); ++i) {
      seen.push_back(records[i].message);
      if (records[i].message == "event stream read failed")
        failures.push_back(records[i].field("error").value_or("-"));
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(failures, c.read_failures);
  }
}

TEST_F(RunTest, NotFoundAndServerErrorsBackOff) {
  for (const unsigned status : {404U, 500U}) {
    SCOPED_TRACE(status);
    FakeService service;
    service.websocket().always(WsScript::refuse(status));
    StopFlag stop;
    stop_ = stop;
    slot_.replace(std::string(kToken));
    // Twelve slices cover the 1 s and 2 s waits, and the run stops before a third request.
    Sleeper sleeper(stop, (1 + 2) * 4);
    sleeper.epoch = [&] { return service.websocket().requests().size(); };

    run_against(service.url(), sleeper);

    EXPECT_EQ(sleeper.waits(), (std::map<std::size_t, std::chrono::milliseconds>{{1, 1s}, {2, 2s}}));
    // Neither 404 nor 500 is treated as a refused token.
    EXPECT_TRUE(capture_.with_message("event stream refused the session token").empty());
  }
  EXPECT_TRUE(signals_.empty());
}

TEST_F(RunTest, HandsOnEventsSkipsUnknownOnesAndReconnectsAfterTheServiceCloses) {
  FakeService service(FakeService::Transport::kTls);
  // The unknown tag and the non-JSON text are each logged as "unknown event". The binary frame and
  // the ping are expected to produce no record, since the log shows only the five listed messages.
  // Only the last text reaches the handler.
  service.websocket().next(WsScript::accept({
      WsStep::text(R"({"event":"nope"})"),
      WsStep::text("not json"),
      WsStep::binary("bin"),
      WsStep::ping(),
      WsStep::text(R"({"event":"update_available","build_id":"b-9"})"),
      WsStep::close(),
  }));
  service.websocket().always(WsScript::accept({WsStep::close()}));
  slot_.replace(std::string(kToken));
  // Three connections that each open and close: one second between them, never longer.
  Sleeper sleeper(stop_, 3 * 4);
  sleeper.epoch = [&] { return service.websocket().requests().size(); };

  run_against(service.url(), sleeper, trusting(service));

  // Only the one readable event reaches the handler; the unknown texts do not.
  EXPECT_EQ(signals_, std::vector<StreamSignal>{Event(UpdateAvailable{"b-9"})});
  EXPECT_EQ(sleeper.waits(), (std::map<std::size_t, std::chrono::milliseconds>{{1, 1s}, {2, 1s}, {3, 1s}}));
  const std::vector<std::string> first_connection = {"event stream connected", "unknown event",
                                                     "unknown event", "event", "event stream closed"};
  const std::vector<std::string> all = messages();
  ASSERT_GE(all.size(), first_connection.size());
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 5), first_connection);
  EXPECT_EQ(field_values("unknown event", "text"),
            (std::vector<std::string>{R"({"event":"nope"})", "not json"}));
  // The second unknown text is "not json"; its reader error points at column 2.
  EXPECT_EQ(field_values("unknown event", "error")[1], "expected ident at line 1 column 2");
  EXPECT_EQ(field_values("event", "event"),
            std::vector<std::string>{R"(UpdateAvailable { build_id: "b-9" })"});
  // The first connection plus two more from the `always` script, each of which closes at once.
  EXPECT_EQ(capture_.with_message("event stream closed").size(), 3U);
  EXPECT_TRUE(capture_.with_message("event stream read failed").empty());
  EXPECT_TRUE(capture_.with_message("event stream connect failed").empty());
}

TEST_F(RunTest, AFailedReadEndsTheConnectionAndTheNextComesASecondLater) {
  FakeService service;
  // A message one byte over the limit makes the read fail. The run does not try to read it as an
  // event, so no "unknown event" record appears.
  service.websocket().next(WsScript::accept({WsStep::text(std::string(Connection::kMessageLimit + 1, '{'))}));
  service.websocket().next(WsScript::accept({WsStep::reset()}));
  slot_.replace(std::string(kToken));
  Sleeper sleeper(stop_, 2 * 4);
  sleeper.epoch = [&] { return service.websocket().requests().size(); };

  run_against(service.url(), sleeper);

  // Both the failed read and the reset count as connections that opened, so each is followed by a
  // 1 s wait.
  EXPECT_EQ(sleeper.waits(), (std::map<std::size_t, std::chrono::milliseconds>{{1, 1s}, {2, 1s}}));
  EXPECT_EQ(capture_.with_message("event stream read failed").size(), 2U);
  EXPECT_EQ(capture_.with_message("event stream closed").size(), 2U);
  EXPECT_TRUE(capture_.with_message("unknown event").empty());
}

TEST_F(RunTest, TheStopFlagEndsAWaitBeforeItsNextSlice) {
  // No token: the thread looks every second.
  Sleeper waiting_for_token(stop_, 3);
  // With no token in the slot, the address is never used.
  run_against("http://127.0.0.1:9", waiting_for_token);
  EXPECT_EQ(waiting_for_token.slices().size(), 3U);

  // Failing connects (an address the client refuses, so no network): stopped two slices into
  // the 30-second wait.
  StopFlag stop;
  // The first sleeper set the old flag, so this run needs a fresh one.
  stop_ = stop;
  slot_.replace(std::string(kToken));
  // 124 slices cover the 1 to 16 s waits; two more slices start the 30 s wait, and setting the
  // flag there must end it with no further slice.
  Sleeper backing_off(stop, (1 + 2 + 4 + 8 + 16) * 4 + 2);
  run_against("ftp://127.0.0.1:9", backing_off);
  EXPECT_EQ(backing_off.slices().size(), (1U + 2 + 4 + 8 + 16) * 4 + 2);
  EXPECT_EQ(field_values("event stream connect failed", "retry_s").back(), "30");
}

TEST_F(RunTest, TheStopFlagEndsAnOpenConnectionWithACloseFrame) {
  FakeService service;
  service.websocket().next(WsScript::accept({WsStep::text(R"({"event":"maintenance_started"})")}));
  slot_.replace(std::string(kToken));
  std::promise<void> got_event;
  std::promise<void> gone;
  // The handler is dropped when the loop ends, which tells the test that it has.
  std::shared_ptr<void> drop_guard(nullptr, [&gone](void*) { gone.set_value(); });
  // Its limit is never reached; the stop comes from the test.
  Sleeper never(stop_, 1000);

  ASSERT_TRUE(
      start_thread([&got_event, guard = std::move(drop_guard)](StreamSignal) { got_event.set_value(); },
                   service.url(), slot_, stop_, RunOptions{.connect = {}, .sleep = never.sleep()})
          .has_value());
  ASSERT_EQ(got_event.get_future().wait_for(30s), std::future_status::ready);
  // Set while the connection is open and waiting for more messages.
  stop_.set();
  ASSERT_EQ(gone.get_future().wait_for(30s), std::future_status::ready);

  // The fake's record of the first session shows how the client left it.
  const auto session = service.websocket().wait_for_session(1);
  ASSERT_TRUE(session.has_value());
  EXPECT_TRUE(session->client_closed);
  EXPECT_EQ(session->client_code, 0);
  EXPECT_EQ(messages().back(), "event stream closed");
  // Stopping during an open connection ends the loop without any wait.
  EXPECT_TRUE(never.slices().empty());
}

TEST_F(RunTest, ANeverAnsweringServiceEndsAtTheConnectBound) {
  // Accepts connections but never answers, so both the plain and the TLS opening must end at the
  // 200 ms connect timeout.
  test::SilentListener listener;
  slot_.replace(std::string(kToken));
  for (const std::string scheme : {"http", "https"}) {
    SCOPED_TRACE(scheme);
    StopFlag stop;
    stop_ = stop;
    Sleeper sleeper(stop, 4);
    run_against(scheme + "://127.0.0.1:" + std::to_string(listener.port()), sleeper,
                ConnectOptions{.ca_file = std::nullopt, .timeout = 200ms});
    EXPECT_EQ(field_values("event stream connect failed", "error").back(),
              "the connection did not open within 200 ms");
    // A connection that never opened counts as a failed attempt, and this is the first, so retry_s
    // is 1.
    EXPECT_EQ(field_values("event stream connect failed", "retry_s").back(), "1");
  }
}

}  // namespace
}  // namespace tarn::events
