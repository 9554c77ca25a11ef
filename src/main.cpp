// The launcher's entry: logging first, then the start-up, which returns once the window has closed
// (or the launcher has handed over to another one). No command-line arguments are read.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/run.hpp"
#include "app/window.hpp"
#include "logging/init.hpp"
#include "logging/log.hpp"

int main() {
  std::optional<tarn::logging::LogGuard> log_guard = tarn::logging::init_logging();

  int status = 0;
  if (auto ran = tarn::app::run(tarn::app::run_window); !ran) {
    TARN_LOG_ERROR("tarn_launcher", "launcher failed", tarn::logging::text("error", ran.error().display()));
    status = 1;
  }

  // The writer finishes what is queued.
  log_guard.reset();
  // The worker and event-stream threads are detached and may still be running: end here, without
  // static destructors running under them. Standard output may hold fallback log lines.
  std::fflush(nullptr);
  std::_Exit(status);
}
