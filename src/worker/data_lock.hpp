// The data folder's lock, which keeps two launchers on one data folder from writing it at once.
#ifndef TARN_WORKER_DATA_LOCK_HPP_
#define TARN_WORKER_DATA_LOCK_HPP_

#include <filesystem>
#include <optional>

#include "platform/file_lock.hpp"
#include "worker/ui_sender.hpp"

namespace tarn::worker {

// Takes the lock on `lock_file` for a job that writes the data folder, waiting for as long as
// another launcher holds it; only then is Status "Waiting for another launcher..." sent. None
// without a lock file (no data folder), and none when the file cannot be created or locked for
// another reason: the job goes on without the lock, after warn "could not lock the data folder"
// {path, error} (target "tarn_launcher::worker"). Worker thread.
[[nodiscard]] std::optional<platform::FileLock> lock_data_folder(
    const std::optional<std::filesystem::path>& lock_file, const UiSender& ui);

}  // namespace tarn::worker

#endif  // TARN_WORKER_DATA_LOCK_HPP_
