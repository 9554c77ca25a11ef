#include "worker/event_thread.hpp"

#include <utility>

#include "events/start_thread.hpp"
#include "worker/event_handler.hpp"

namespace tarn::worker {

// The thread is detached, never joined: it holds nothing that must be flushed or closed, blocks
// in reads and waits the worker cannot interrupt promptly, and ends with the process (or, after a
// new launcher has started, once it sees its stop flag).
std::expected<void, std::error_code> start_event_thread(EventThreadArgs args) {
  EventHandler handler{
      .jobs = std::move(args.jobs), .ui = std::move(args.ui), .launcher_dir = std::move(args.launcher_dir)};
  return events::start_thread([handler = std::move(handler)](
                                  events::StreamSignal signal) mutable { handler.handle(std::move(signal)); },
                              std::move(args.base_url), std::move(args.session), std::move(args.stop));
}

}  // namespace tarn::worker
