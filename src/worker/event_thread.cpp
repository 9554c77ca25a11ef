#include "worker/event_thread.hpp"

namespace tarn::worker {

// The thread is to be detached, never joined: it holds nothing that must be flushed or closed,
// blocks in reads and waits the worker cannot interrupt promptly, and ends with the process
// (or, after a new launcher has started, once it sees its stop flag).
//
// TODO(events): start events::run on a thread named "events" (platform::set_current_thread_name)
// with an EventHandler made of args.jobs, args.ui and args.launcher_dir. Until the stream exists
// nothing is started, and the worker counts that as started so it does not try again.
std::expected<void, std::error_code> start_event_thread(EventThreadArgs /*args*/) {
  return {};
}

}  // namespace tarn::worker
