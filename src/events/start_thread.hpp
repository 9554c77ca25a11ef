// Starts the event-stream thread "events".
#ifndef TARN_EVENTS_START_THREAD_HPP_
#define TARN_EVENTS_START_THREAD_HPP_

#include <expected>
#include <string>
#include <system_error>

#include "events/run.hpp"

namespace tarn::events {

// Starts a detached thread named "events" that runs events::run with these values. It is never
// joined: it ends when `stop` is set, or with the process. Fails with the system's error when
// no thread can be started; the values are then dropped.
[[nodiscard]] std::expected<void, std::error_code> start_thread(SignalHandler handler, std::string base,
                                                                service::SessionSlot slot, StopFlag stop,
                                                                RunOptions options = {});

}  // namespace tarn::events

#endif  // TARN_EVENTS_START_THREAD_HPP_
