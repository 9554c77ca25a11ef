/*
 * Tries the data folder's lock without waiting first. Only when another holder has it does it tell
 * the window and block until the lock is free. An error from either attempt is logged, and the job
 * then runs unlocked.
 */
#include "worker/data_lock.hpp"

#include <utility>

#include "logging/log.hpp"
#include "worker/log_target.hpp"

namespace tarn::worker {

std::optional<platform::FileLock> lock_data_folder(const std::optional<std::filesystem::path>& lock_file,
                                                   const UiSender& ui) {
  if (!lock_file) return std::nullopt;
  auto tried = platform::FileLock::try_lock(*lock_file);
  // An engaged result holding a lock means the lock was free; an engaged but empty result means
  // another launcher holds it.
  if (tried && *tried) return std::move(**tried);
  std::error_code error;
  if (tried) {
    ui.send(UiMessage{UiMessage::Status{"Waiting for another launcher..."}});
    auto waited = platform::FileLock::lock(*lock_file);
    if (waited) return std::move(*waited);
    error = waited.error();
  } else {
    error = tried.error();
  }
  TARN_LOG_WARN(kLogTarget, "could not lock the data folder", logging::display("path", *lock_file),
                logging::display("error", error.message()));
  return std::nullopt;
}

}  // namespace tarn::worker
