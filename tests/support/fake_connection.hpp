// Internal to the fake service: one accepted connection, served request after request.
#ifndef TARN_TESTS_SUPPORT_FAKE_CONNECTION_HPP_
#define TARN_TESTS_SUPPORT_FAKE_CONNECTION_HPP_

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <set>

#include "support/fake_reply.hpp"

namespace tarn::test {
class FakeWebSocket;
}

namespace tarn::test::detail {

// Records a request and picks its answer.
using Dispatch = std::function<std::shared_ptr<const Reply>(ReceivedRequest)>;

// The sockets of the connections being served, so that the service can close them when it stops.
// Touched on the service's thread alone.
using LiveSockets = std::set<boost::asio::ip::tcp::socket*>;

// Serves until the peer closes the connection or an answer ends it, listed in `live` meanwhile.
// `tls` null: plain HTTP. Upgrade requests to paths that `websocket` scripts go to it.
boost::asio::awaitable<void> serve_connection(boost::asio::ip::tcp::socket socket,
                                              boost::asio::ssl::context* tls, std::size_t id,
                                              Dispatch dispatch, LiveSockets& live,
                                              FakeWebSocket* websocket = nullptr);

}  // namespace tarn::test::detail

#endif  // TARN_TESTS_SUPPORT_FAKE_CONNECTION_HPP_
