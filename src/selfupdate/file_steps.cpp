/*
 * Performs the file operations of a launcher self-update inside the launcher folder. Writes go to
 * a temporary sibling and are committed by a replacing rename. swap_in and roll_back move the
 * executables between their fixed names, and remove_confirmed_update clears the leftovers,
 * retrying the old executable. Failures the caller must handle come back as SelfUpdateError, while
 * removals and failed restores are only logged under one target.
 */
#include "selfupdate/file_steps.hpp"

#include <span>
#include <system_error>

#include "logging/log.hpp"
#include "platform/file_rename.hpp"
#include "platform/file_sync.hpp"
#include "selfupdate/launcher_files.hpp"
#include "selfupdate/plain_files.hpp"

namespace tarn::selfupdate {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTarget = "tarn_launcher::selfupdate";

void log_not_restored(const std::error_code& error) {
  TARN_LOG_ERROR(kTarget, "could not restore the old launcher", logging::display("error", error.message()));
}

}  // namespace

std::expected<void, SelfUpdateError> write_atomic(const fs::path& path, std::string_view bytes) {
  // The text overload wraps its bytes in a fill callback, so both overloads share one write path.
  return write_atomic(path, [bytes](platform::OutputFile& file) { return file.write(std::as_bytes(std::span(bytes))); });
}

std::expected<void, SelfUpdateError> write_atomic(
    const fs::path& path, const std::function<std::error_code(platform::OutputFile&)>& fill) {
  const fs::path temporary = fs::path(path).replace_extension("tmp");
  // Flushed before the rename, so that even a power loss leaves the old or the new content.
  if (std::error_code ec = platform::write_fresh_file(temporary, fill)) {
    return std::unexpected(SelfUpdateError::io("writing", temporary, ec));
  }
  const std::error_code ec = platform::rename_replacing(temporary, path);
  if (ec) return std::unexpected(SelfUpdateError::io("renaming into", path, ec));
  return {};
}

void remove_file_logged(const fs::path& path) {
  const std::error_code ec = remove_file(path);
  if (!ec) {
    TARN_LOG_INFO(kTarget, "removed", logging::display("path", path));
  } else if (ec != std::errc::no_such_file_or_directory) {
    TARN_LOG_WARN(kTarget, "could not remove", logging::display("path", path),
                  logging::display("error", ec.message()));
  }
}

void roll_back(const fs::path& launcher_dir) {
  const fs::path old_exe = launcher_dir / kOldExe;
  // Without an old executable there is nothing to restore, so the current launcher is left in
  // place and only the marker goes.
  if (metadata_readable(old_exe)) {
    const fs::path current = launcher_dir / kLauncherExe;
    remove_file_logged(current);
    const std::error_code ec = platform::rename_replacing(old_exe, current);
    if (ec) log_not_restored(ec);
  }
  remove_file_logged(launcher_dir / kUpdatePending);
}

std::expected<void, SelfUpdateError> swap_in(const fs::path& launcher_dir) {
  const fs::path old_exe = launcher_dir / kOldExe;
  const fs::path current = launcher_dir / kLauncherExe;
  const fs::path download = launcher_dir / kDownload;

  if (metadata_readable(old_exe)) {
    // A stale old executable that cannot be removed ends the swap before any executable has moved.
    if (std::error_code ec = remove_file(old_exe))
      return std::unexpected(SelfUpdateError::io("removing", old_exe, ec));
  }
  bool moved_aside = false;
  if (metadata_readable(current)) {
    const std::error_code ec = platform::rename_replacing(current, old_exe);
    if (ec) return std::unexpected(SelfUpdateError::io("renaming aside", current, ec));
    // moved_aside records whether a launcher must be put back if the final rename fails; with no
    // current launcher, nothing is restored.
    moved_aside = true;
  }
  const std::error_code ec = platform::rename_replacing(download, current);
  if (ec) {
    if (moved_aside) {
      const std::error_code restore = platform::rename_replacing(old_exe, current);
      if (restore) log_not_restored(restore);
    }
    return std::unexpected(SelfUpdateError::io("moving into place", download, ec));
  }
  return {};
}

void remove_confirmed_update(const fs::path& launcher_dir,
                             const std::function<void(std::chrono::milliseconds)>& sleep) {
  remove_file_logged(launcher_dir / kUpdatePending);
  remove_file_logged(launcher_dir / kUpdateFailed);
  remove_file_logged(launcher_dir / kFailedExe);
  const fs::path old_exe = launcher_dir / kOldExe;
  // With 10 attempts, each failed one followed by a 300 ms sleep, a file that stays locked costs
  // ten sleeps, three seconds in all, before the warning.
  for (int attempt = 0; attempt < kOldExeAttempts; ++attempt) {
    const std::error_code ec = remove_file(old_exe);
    // Not found counts as done, since the old executable may already be gone.
    if (!ec || ec == std::errc::no_such_file_or_directory) return;
    sleep(kOldExeRetryWait);
  }
  TARN_LOG_WARN(kTarget, "old launcher still locked; removed on the next start",
                logging::display("path", old_exe));
}

}  // namespace tarn::selfupdate
