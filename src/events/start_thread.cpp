/*
 * Moves every argument into the lambda of a new thread, which names itself "events" and then runs
 * run; the thread is detached at once and owns those values from then on.
 */
#include "events/start_thread.hpp"

#include <thread>
#include <utility>

#include "platform/thread_name.hpp"

namespace tarn::events {

std::expected<void, std::error_code> start_thread(SignalHandler handler, std::string base,
                                                  service::SessionSlot slot, StopFlag stop,
                                                  RunOptions options) {
  try {
    std::thread thread([handler = std::move(handler), base = std::move(base), slot = std::move(slot),
                        stop = std::move(stop), options = std::move(options)]() mutable {
      platform::set_current_thread_name("events");
      run(std::move(handler), std::move(base), std::move(slot), std::move(stop), std::move(options));
    });
    thread.detach();
  } catch (const std::system_error& error) {
    // std::thread throws std::system_error when no thread can be started.
    return std::unexpected(error.code());
  }
  return {};
}

}  // namespace tarn::events
