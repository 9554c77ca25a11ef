/*
 * Drives the event-stream thread. run loops until the stop flag is seen set: it polls the session
 * slot each second until it holds a token other than the one last refused, opens a connection with
 * it, follows it or reports the failure, then waits before the next attempt. follow sets the
 * receive time-out, lets read_stream pass each event to the handler, and closes the connection
 * within the closing bound. Every wait is cut into 250 ms slices so that a set flag ends it early.
 */
#include "events/run.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "events/event.hpp"
#include "events/stream_url.hpp"
#include "logging/log.hpp"

namespace tarn::events {
namespace {

constexpr std::string_view kTarget = "tarn_launcher::events";
constexpr std::chrono::milliseconds kSlice(250);
constexpr std::chrono::seconds kReadTurn(1);
constexpr std::chrono::seconds kTokenPoll(1);
// Cap in seconds on the wait between attempts; the doubling below turns 1 into 2, 4, 8, 16 and
// then 30, where it stays.
constexpr std::uint64_t kLongestWait = 30;

// Waits `duration` in slices, ending at once when the flag is set.
void wait(std::chrono::milliseconds duration, const StopFlag& stop, const Sleep& sleep) {
  while (duration.count() > 0 && !stop.is_set()) {
    // The last slice holds what is left, so 600 ms sleeps 250, 250 and 100.
    const std::chrono::milliseconds slice = std::min(duration, kSlice);
    sleep(slice);
    duration -= slice;
  }
}

void handle_text(const std::string& text, SignalHandler& handler) {
  auto event = read_event(text);
  // Text that is no event is logged with its text and dropped; the handler never sees it.
  if (!event) {
    TARN_LOG_WARN(kTarget, "unknown event", logging::display("error", event.error().display()),
                  logging::display("text", text));
    return;
  }
  TARN_LOG_INFO(kTarget, "event", logging::debug("event", debug_form(*event)));
  handler(StreamSignal(std::move(*event)));
}

// One connection that opened, from its first read until it is dropped.
void follow(Connection connection, const StopFlag& stop, SignalHandler& handler,
            std::chrono::milliseconds closing) {
  TARN_LOG_INFO(kTarget, "event stream connected");
  if (const std::error_code error = connection.set_receive_timeout(kReadTurn)) {
    TARN_LOG_WARN(kTarget, "could not set the event stream read timeout",
                  logging::display("error", error.message()));
  }
  read_stream(connection, stop, handler);
  // Runs however the reading ended: on a set flag, the service's close or a failed read.
  if (auto problem = connection.close(closing)) {
    TARN_LOG_DEBUG(kTarget, "closing event stream", logging::display("error", *problem));
  }
  TARN_LOG_INFO(kTarget, "event stream closed");
}

}  // namespace

void read_stream(Connection& connection, const StopFlag& stop, SignalHandler& handler) {
  while (!stop.is_set()) {
    // NothingYet and OtherMessage keep the loop running, so the flag is looked at again after each
    // turn.
    ReadOutcome outcome = connection.read(kReadTurn);
    if (auto* message = std::get_if<TextMessage>(&outcome)) {
      handle_text(message->text, handler);
    } else if (std::holds_alternative<ClosedByService>(outcome)) {
      return;
    } else if (auto* failure = std::get_if<ReadFailed>(&outcome)) {
      TARN_LOG_WARN(kTarget, "event stream read failed", logging::display("error", failure->text));
      return;
    }
  }
}

void run(SignalHandler handler, std::string base, service::SessionSlot slot, StopFlag stop,
         RunOptions options) {
  std::uint64_t retry_s = 1;
  std::optional<std::string> refused;
  while (!stop.is_set()) {
    const std::optional<std::string> token = service::session_token(slot);
    // Comparing the two optionals holds only when both hold the same token, so a refused token is
    // skipped until the slot holds a different one.
    if (!token || token == refused) {
      wait(kTokenPoll, stop, options.sleep);
      continue;
    }
    auto connection = Connection::open(stream_url(base, *token), stop, options.connect);
    if (connection) {
      follow(std::move(*connection), stop, handler, options.connect.closing);
      // After a connection that opened, the next wait is 1 s and the doubling starts again.
      retry_s = 1;
    } else {
      const ConnectFailure& failure = connection.error();
      switch (failure.kind) {
        case ConnectFailure::Kind::kStopped:
          // Skips the wait; the loop's condition then sees the set flag and ends.
          continue;
        case ConnectFailure::Kind::kRefused:
          TARN_LOG_INFO(kTarget, "event stream refused the session token",
                        logging::number("status", failure.status));
          handler(StreamSignal(TokenRefused{}));
          refused = token;
          // Backs off like any failed attempt: a service that refuses every token would
          // otherwise be asked for a new session every second.
          break;
        case ConnectFailure::Kind::kFailed:
          TARN_LOG_WARN(kTarget, "event stream connect failed", logging::display("error", failure.text),
                        logging::number("retry_s", retry_s));
          break;
      }
    }
    wait(std::chrono::seconds(static_cast<std::int64_t>(retry_s)), stop, options.sleep);
    retry_s = 2 * std::min(retry_s, kLongestWait / 2);
  }
}

}  // namespace tarn::events
