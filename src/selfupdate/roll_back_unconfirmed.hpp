// The roll-back at start: a new launcher that never confirmed gives way to the one it replaced.
#ifndef TARN_SELFUPDATE_ROLL_BACK_UNCONFIRMED_HPP_
#define TARN_SELFUPDATE_ROLL_BACK_UNCONFIRMED_HPP_

#include <expected>
#include <filesystem>

#include "selfupdate/error.hpp"

namespace tarn::selfupdate {

// In `launcher_dir`: sets `tarn-launcher.exe` aside as `tarn-launcher.failed.exe` (replacing an
// earlier one), moves `tarn-launcher.old.exe` back to `tarn-launcher.exe`, writes the marker's
// version to `update_failed` (skipped when the marker cannot be read) and removes
// `update_pending`. Starting the restored launcher is the caller's.
//
// Errors, each ending the roll-back where it happened:
// - NothingToRollBack with the old executable's path when there is none;
// - Io "removing" (the failed executable), "renaming aside" (the current one);
// - Io "restoring" with the old executable's path and the error of moving it back; the new
//   launcher is first moved back from `tarn-launcher.failed.exe` (also when there was none to
//   set aside), and when that fails too the error record "could not put the new launcher back"
//   (target "tarn_launcher::selfupdate") is logged;
// - the errors of write_atomic for `update_failed`.
// `update_pending` stays on every failure. Window thread, before the worker starts.
[[nodiscard]] std::expected<void, SelfUpdateError> roll_back_unconfirmed(
    const std::filesystem::path& launcher_dir);

}  // namespace tarn::selfupdate

#endif  // TARN_SELFUPDATE_ROLL_BACK_UNCONFIRMED_HPP_
