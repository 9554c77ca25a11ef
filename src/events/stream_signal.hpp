// What the event-stream thread hands to its handler.
#ifndef TARN_EVENTS_STREAM_SIGNAL_HPP_
#define TARN_EVENTS_STREAM_SIGNAL_HPP_

#include <functional>
#include <variant>

#include "events/event.hpp"

namespace tarn::events {

// The service refused the session token when the stream was opened (status 401 or 403).
struct TokenRefused {
  friend bool operator==(const TokenRefused&, const TokenRefused&) = default;
};

using StreamSignal = std::variant<Event, TokenRefused>;

// Takes every event that was read and every refusal of the token; runs on the event-stream
// thread, which owns it. It must not throw.
using SignalHandler = std::move_only_function<void(StreamSignal)>;

}  // namespace tarn::events

#endif  // TARN_EVENTS_STREAM_SIGNAL_HPP_
