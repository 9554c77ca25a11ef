// One connection to the event stream: a WebSocket client over Boost.Beast, plain or TLS.
#ifndef TARN_EVENTS_CONNECTION_HPP_
#define TARN_EVENTS_CONNECTION_HPP_

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "events/stop_flag.hpp"

namespace tarn::events {

struct ConnectOptions {
  // Trust only the certificates in this PEM file instead of the system's trusted roots.
  std::optional<std::filesystem::path> ca_file;
  // Bounds the whole connect: resolving, TCP, TLS, the upgrade and every redirect.
  std::chrono::milliseconds timeout = std::chrono::seconds(10);
  // Bounds each closing handshake, whichever side starts it, from its close frame on.
  std::chrono::milliseconds closing = std::chrono::seconds(1);
};

struct ConnectFailure {
  enum class Kind : std::uint8_t {
    kRefused,  // the service answered 401 or 403 on some hop
    kFailed,   // anything else, the time-out included
    kStopped,  // the stop flag was seen set
  };
  Kind kind = Kind::kFailed;
  unsigned status = 0;  // kRefused
  std::string text;     // kFailed; never holds the address or the token
};

// What one turn of reading gave.
struct TextMessage {
  std::string text;
};
struct OtherMessage {};  // a binary message; pings and pongs are answered or dropped by the client
struct NothingYet {};    // no message complete yet; the read stays pending for the next turn
// The service's close frame, which the client has answered; the closing handshake that follows
// ends within the closing bound, and however it ends, this is the outcome.
struct ClosedByService {};
struct ReadFailed {
  std::string text;
};
using ReadOutcome = std::variant<TextMessage, OtherMessage, NothingYet, ClosedByService, ReadFailed>;

// Owned by one thread at a time. All I/O runs on the calling thread, in turns bounded by the
// arguments, so the caller can look at its stop flag between them.
class Connection {
 public:
  // Largest message accepted; a larger one fails the read.
  static constexpr std::size_t kMessageLimit = 64 * 1024;

  // Connects to a ws or wss `url`, following at most three redirects by hand, and verifying the
  // peer's certificate and host name on every TLS hop. Adds no header of its own. Looks at
  // `stop` at least every 250 ms. Failure texts never name the address.
  [[nodiscard]] static std::expected<Connection, ConnectFailure> open(std::string_view url,
                                                                      const StopFlag& stop,
                                                                      const ConnectOptions& options = {});

  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // Drops the connection at once, without a closing handshake.
  ~Connection();

  // Sets the system's receive time-out on the socket (under TLS, the TCP socket).
  [[nodiscard]] std::error_code set_receive_timeout(std::chrono::milliseconds timeout);

  // Keeps one read pending and waits at most `turn` for it to complete; a read that has not
  // completed is never cancelled, so no frame is cut.
  [[nodiscard]] ReadOutcome read(std::chrono::milliseconds turn = std::chrono::seconds(1));

  // Sends a close frame without status or reason unless one was sent or received already, and
  // waits at most `bound` for the closing handshake; then drops the connection. Returns what
  // went wrong, if anything.
  [[nodiscard]] std::optional<std::string> close(std::chrono::milliseconds bound = std::chrono::seconds(1));

 private:
  struct State;
  explicit Connection(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace tarn::events

#endif  // TARN_EVENTS_CONNECTION_HPP_
