// A TCP listener on 127.0.0.1 that accepts connections and never says a word: a service whose
// upgrade (ws) or TLS handshake (wss) never completes.
#ifndef TARN_TESTS_SUPPORT_SILENT_LISTENER_HPP_
#define TARN_TESTS_SUPPORT_SILENT_LISTENER_HPP_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarn::test {

class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  [[nodiscard]] std::uint16_t port() const;
  // Waits until `n` connections have been accepted; false after `timeout`. Thread-safe.
  [[nodiscard]] bool wait_for_connection(std::size_t n,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarn::test

#endif  // TARN_TESTS_SUPPORT_SILENT_LISTENER_HPP_
