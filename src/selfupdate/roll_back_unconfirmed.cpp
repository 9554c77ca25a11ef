/*
 * Restores the previous launcher when a new one never confirmed. The steps run in a fixed order:
 * check for the old executable, read the marker, free the failed executable's name, and set the
 * current launcher aside. Then the old launcher moves back, the failed version is recorded and
 * update_pending is removed. Any error returns at once, which leaves update_pending in place.
 */
#include "selfupdate/roll_back_unconfirmed.hpp"

#include <system_error>

#include "logging/log.hpp"
#include "platform/file_rename.hpp"
#include "selfupdate/file_steps.hpp"
#include "selfupdate/launcher_files.hpp"
#include "selfupdate/marker.hpp"
#include "selfupdate/plain_files.hpp"

namespace tarn::selfupdate {

namespace fs = std::filesystem;

std::expected<void, SelfUpdateError> roll_back_unconfirmed(const fs::path& launcher_dir) {
  const fs::path current = launcher_dir / kLauncherExe;
  const fs::path old_exe = launcher_dir / kOldExe;
  const fs::path failed = launcher_dir / kFailedExe;

  if (!metadata_readable(old_exe))
    return std::unexpected(SelfUpdateError{{SelfUpdateError::NothingToRollBack{old_exe}}});
  // The marker is read before anything moves; when it yields none, update_failed is simply not
  // written later.
  const auto marker = read_marker(launcher_dir);

  if (metadata_readable(failed)) {
    if (std::error_code ec = remove_file(failed))
      return std::unexpected(SelfUpdateError::io("removing", failed, ec));
  }
  if (metadata_readable(current)) {
    const std::error_code ec = platform::rename_replacing(current, failed);
    if (ec) return std::unexpected(SelfUpdateError::io("renaming aside", current, ec));
  }
  const std::error_code ec = platform::rename_replacing(old_exe, current);
  if (ec) {
    // This is tried even when nothing was set aside. The error of moving the old executable is
    // what is returned either way.
    const std::error_code back = platform::rename_replacing(failed, current);
    if (back) {
      TARN_LOG_ERROR("tarn_launcher::selfupdate", "could not put the new launcher back",
                     logging::display("error", back.message()));
    }
    return std::unexpected(SelfUpdateError::io("restoring", old_exe, ec));
  }

  if (marker) {
    if (auto written = write_atomic(launcher_dir / kUpdateFailed, marker->version); !written) {
      return std::unexpected(written.error());
    }
  }
  remove_file_logged(launcher_dir / kUpdatePending);
  return {};
}

}  // namespace tarn::selfupdate
