/*
 * Runs one io_context thread that accepts loopback connections on a system-chosen port, keeps
 * every socket open without reading or writing, and counts accepts under a mutex so that test
 * threads can wait on the count.
 */
#include "support/silent_listener.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tarn::test {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The thread stops first, so the handlers never see the sockets or the count destroyed.
struct SilentListener::State {
  asio::io_context io{1};
  // Port 0 lets the system pick a free port; port() reads back the one it chose.
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  // Holding the sockets keeps each peer's connection open.
  std::vector<tcp::socket> held;  // service thread only
  mutable std::mutex mutex;
  mutable std::condition_variable accepted_changed;
  std::size_t accepted = 0;  // guarded by mutex
  std::thread thread;

  void accept() {
    acceptor.async_accept([this](boost::system::error_code error, tcp::socket socket) {
      // An error ends the chain of accepts, for instance once the io_context is stopped.
      if (error) return;
      held.push_back(std::move(socket));
      {
        std::lock_guard lock(mutex);
        ++accepted;
      }
      accepted_changed.notify_all();
      accept();
    });
  }

  ~State() {
    io.stop();
    if (thread.joinable()) thread.join();
  }
};

SilentListener::SilentListener() : state_(std::make_unique<State>()) {
  // The accept is queued before run() starts, so run() has work and does not return at once.
  state_->accept();
  state_->thread = std::thread([state = state_.get()] { state->io.run(); });
}

SilentListener::~SilentListener() = default;

std::uint16_t SilentListener::port() const {
  return state_->acceptor.local_endpoint().port();
}

bool SilentListener::wait_for_connection(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  // The predicate is checked before any wait, so a count already reached returns true immediately.
  return state_->accepted_changed.wait_for(lock, timeout, [&] { return state_->accepted >= n; });
}

}  // namespace tarn::test
