// The file steps of a launcher self-update: atomic writes, logged removals, the executable swap,
// its roll-back and the clean-up once an update is confirmed. No state is kept; any thread may call them (in
// practice the window thread during start-up and the worker thread). Records go to target
// "tarn_launcher::selfupdate".
#ifndef TARN_SELFUPDATE_FILE_STEPS_HPP_
#define TARN_SELFUPDATE_FILE_STEPS_HPP_

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "selfupdate/error.hpp"

namespace tarn::platform {
class OutputFile;
}

namespace tarn::selfupdate {

// Writes `bytes` to `path` whole or not at all, even across a power loss: into the sibling with
// the extension replaced by "tmp" (".tmp" added when there is none: `update_pending.tmp`,
// `tarn-launcher.tmp`), flushed to the disk, which then replaces `path`. Whatever stands at the
// sibling's name is removed first (a link as the link) and the sibling created afresh, so a
// planted link never receives the bytes. The parent folder must exist. Errors: Io "writing" with
// the temporary path (a failed flush included), Io "renaming into" with `path`; `path` then holds
// what it held before, and a temporary file left behind is replaced by the next successful write.
[[nodiscard]] std::expected<void, SelfUpdateError> write_atomic(const std::filesystem::path& path,
                                                                std::string_view bytes);

// The same, with the content written by `fill` (an executable is streamed, not held whole); an
// error of `fill` counts as a failed write ("writing" with the temporary path).
[[nodiscard]] std::expected<void, SelfUpdateError> write_atomic(
    const std::filesystem::path& path, const std::function<std::error_code(platform::OutputFile&)>& fill);

// Removes the file at `path` (a folder there is not removed). Logs info "removed" {path} on
// success, nothing when there was no such file, and warn "could not remove" {path, error}
// otherwise. The caller is never told the outcome.
void remove_file_logged(const std::filesystem::path& path);

// Undoes a swap whose new launcher is not to be used: when `tarn-launcher.old.exe` exists, it
// replaces `tarn-launcher.exe` (error record "could not restore the old launcher" when that
// rename fails); `update_pending` is removed in every case. Only logs.
void roll_back(const std::filesystem::path& launcher_dir);

// Puts the downloaded release in place: removes a stale `tarn-launcher.old.exe`, moves
// `tarn-launcher.exe` (when there is one) aside to it, and renames `tarn-launcher.download` to
// `tarn-launcher.exe`. Errors: Io "removing" (the old executable's path), "renaming aside" (the
// current one's), "moving into place" (the download's, with the first rename's error); in the
// last case the executable moved aside is put back first, and when that fails too the error
// record "could not restore the old launcher" is logged.
[[nodiscard]] std::expected<void, SelfUpdateError> swap_in(const std::filesystem::path& launcher_dir);

// Removes what a confirmed update leaves in `launcher_dir`: `update_pending`, `update_failed` and
// `tarn-launcher.failed.exe` through remove_file_logged, then `tarn-launcher.old.exe`, which the
// previous launcher may still hold open for a moment: up to kOldExeAttempts attempts, each failed
// one (other than "not found") followed by `sleep(kOldExeRetryWait)`. When all fail, the warn
// record "old launcher still locked; removed on the next start" {path} is the only one for it.
inline constexpr int kOldExeAttempts = 10;
inline constexpr std::chrono::milliseconds kOldExeRetryWait{300};
void remove_confirmed_update(const std::filesystem::path& launcher_dir,
                             const std::function<void(std::chrono::milliseconds)>& sleep);

}  // namespace tarn::selfupdate

#endif  // TARN_SELFUPDATE_FILE_STEPS_HPP_
