// The event-stream thread's body: connect with the current session token, hand every event to
// the handler, report a refused token, reconnect with growing waits, end when told to.
#ifndef TARN_EVENTS_RUN_HPP_
#define TARN_EVENTS_RUN_HPP_

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "events/connection.hpp"
#include "events/stop_flag.hpp"
#include "events/stream_signal.hpp"
#include "service/session_slot.hpp"

namespace tarn::events {

// Sleeps one slice of a wait (at most 250 ms); the stop flag is looked at before each slice.
using Sleep = std::function<void(std::chrono::milliseconds)>;

struct RunOptions {
  ConnectOptions connect;
  Sleep sleep = [](std::chrono::milliseconds slice) { std::this_thread::sleep_for(slice); };
};

// Returns only after `stop` was seen set: within 250 ms while waiting, about a second while
// connected. Never logs the token or the stream's address. Runs on the thread "events", which
// owns everything passed in; `slot` and `stop` are shared with the worker.
void run(SignalHandler handler, std::string base, service::SessionSlot slot, StopFlag stop,
         RunOptions options = {});

// Reads `connection` until the service closes it, a read fails or `stop` is seen set, logging
// each event and handing it to `handler`; text that is no event is logged and skipped.
void read_stream(Connection& connection, const StopFlag& stop, SignalHandler& handler);

}  // namespace tarn::events

#endif  // TARN_EVENTS_RUN_HPP_
