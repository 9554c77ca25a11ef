/*
 * Clears what launcher updates left behind: the failed copy and both download files are always
 * removed, while the old exe and the pending marker are each checked before any removal and kept
 * only as a pair.
 */
#include "app/leftovers.hpp"

#include "selfupdate/file_steps.hpp"
#include "selfupdate/launcher_files.hpp"
#include "selfupdate/plain_files.hpp"

namespace tarn::app {

void clean_update_leftovers(const std::filesystem::path& launcher_dir) {
  const auto pending = launcher_dir / selfupdate::kUpdatePending;
  const auto old_exe = launcher_dir / selfupdate::kOldExe;
  const bool has_pending = selfupdate::metadata_readable(pending);
  const bool has_old = selfupdate::metadata_readable(old_exe);

  selfupdate::remove_file_logged(launcher_dir / selfupdate::kFailedExe);
  selfupdate::remove_file_logged(launcher_dir / selfupdate::kDownload);
  selfupdate::remove_file_logged(launcher_dir / selfupdate::kDownloadPart);
  // A lone old exe or a lone pending marker is debris; both together are left for the update in
  // flight.
  if (has_old && !has_pending) selfupdate::remove_file_logged(old_exe);
  if (has_pending && !has_old) selfupdate::remove_file_logged(pending);
}

}  // namespace tarn::app
