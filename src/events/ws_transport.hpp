// The stream under the WebSocket layer of a connection (TCP, or TLS over TCP), with two additions
// Beast does not offer: a bound on every closing handshake, including the one Beast runs inside
// a read after the service's close frame or a frame it refuses, and a note of the first bytes of
// the upgrade answer, so its status is known even when the rest could not be read.
// Internal to the events module.
#ifndef TARN_EVENTS_WS_TRANSPORT_HPP_
#define TARN_EVENTS_WS_TRANSPORT_HPP_

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarn::events::detail {

// The status code of an HTTP answer from its first bytes, if they hold a whole status code.
std::optional<unsigned> status_in_head(std::string_view head);

template <class Next>
class WsTransport {
 public:
  using executor_type = typename Next::executor_type;

  template <class... Args>
  explicit WsTransport(Args&&... args) : next_(std::forward<Args>(args)...) {}

  Next& next_layer() { return next_; }
  const Next& next_layer() const { return next_; }
  executor_type get_executor() { return next_.get_executor(); }

  template <class Buffers, class Handler>
  void async_write_some(const Buffers& buffers, Handler&& handler) {
    next_.async_write_some(buffers, std::forward<Handler>(handler));
  }

  template <class Buffers, class Handler>
  void async_read_some(const Buffers& buffers, Handler&& handler) {
    if (!noting_head || head.size() >= kHeadSize) {
      next_.async_read_some(buffers, std::forward<Handler>(handler));
      return;
    }
    next_.async_read_some(buffers, [this, buffers, handler = std::forward<Handler>(handler)](
                                       boost::beast::error_code error, std::size_t size) mutable {
      note(buffers, size);
      std::move(handler)(error, size);
    });
  }

  // While set, the first bytes read are kept in `head`.
  bool noting_head = false;
  std::string head;
  // How long the service gets to finish a closing handshake once the close frame is out.
  std::chrono::milliseconds closing_bound = std::chrono::seconds(1);

 private:
  static constexpr std::size_t kHeadSize = 32;

  template <class Buffers>
  void note(const Buffers& buffers, std::size_t size) {
    for (auto it = boost::asio::buffer_sequence_begin(buffers);
         it != boost::asio::buffer_sequence_end(buffers) && size > 0 && head.size() < kHeadSize; ++it) {
      const boost::asio::const_buffer part(*it);
      const std::size_t take = std::min({part.size(), size, kHeadSize - head.size()});
      head.append(static_cast<const char*>(part.data()), take);
      size -= std::min(part.size(), size);
    }
  }

  Next next_;
};

// Runs Beast's own teardown of the layer below; once the bound runs out, the socket is closed
// and the closing counts as finished, so the read that started it ends with what started it.
template <class Next>
class BoundedTeardown {
 public:
  BoundedTeardown(boost::beast::role_type role, WsTransport<Next>& transport)
      : role_(role), transport_(transport), shared_(std::make_shared<Shared>(transport.get_executor())) {}

  template <class Self>
  void operator()(Self& self) {
    shared_->timer.expires_after(transport_.closing_bound);
    shared_->timer.async_wait([shared = shared_, &transport = transport_](boost::beast::error_code error) {
      if (error || shared->finished) return;
      shared->ran_out = true;
      boost::beast::error_code ignored;
      boost::beast::get_lowest_layer(transport).socket().close(ignored);
    });
    using boost::beast::websocket::async_teardown;
    async_teardown(role_, transport_.next_layer(), std::move(self));
  }

  template <class Self>
  void operator()(Self& self, boost::beast::error_code error) {
    shared_->finished = true;
    shared_->timer.cancel();
    if (shared_->ran_out) error = {};
    self.complete(error);
  }

 private:
  struct Shared {
    explicit Shared(const typename Next::executor_type& executor) : timer(executor) {}
    boost::asio::steady_timer timer;
    bool finished = false;
    bool ran_out = false;
  };

  boost::beast::role_type role_;
  WsTransport<Next>& transport_;
  std::shared_ptr<Shared> shared_;
};

// Found by Beast's websocket stream through argument-dependent lookup.
template <class Next, class Handler>
void async_teardown(boost::beast::role_type role, WsTransport<Next>& transport, Handler&& handler) {
  boost::asio::async_compose<Handler, void(boost::beast::error_code)>(BoundedTeardown<Next>(role, transport),
                                                                      handler, transport);
}

}  // namespace tarn::events::detail

#endif  // TARN_EVENTS_WS_TRANSPORT_HPP_
