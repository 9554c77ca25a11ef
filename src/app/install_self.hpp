// Installing the running launcher into the launcher folder, so that a later self-update has an
// installed launcher to replace.
#ifndef TARN_APP_INSTALL_SELF_HPP_
#define TARN_APP_INSTALL_SELF_HPP_

#include <expected>
#include <filesystem>
#include <system_error>

namespace tarn::app {

// Copies `own_exe` (the running executable, as platform::executable_path gives it) to
// `tarn-launcher.exe` in `launcher_dir`, creating the folder, unless the process runs from that
// copy already (same canonical path), `update_pending` exists there, or the copy holds the same
// bytes. The copy is written through `tarn-launcher.tmp`. Records (target "tarn_launcher"):
// info "launcher installed" {to}; warn "own exe path" {error} when `own_exe` is an error; warn
// "could not install the launcher into the data folder" {error} when reading `own_exe`,
// creating the folder or writing the copy fails. Nothing fails towards the caller; the process
// keeps running from where it was started. Window thread, during start-up.
void install_self(const std::filesystem::path& launcher_dir,
                  const std::expected<std::filesystem::path, std::error_code>& own_exe);

// Whether `own_exe` is the launcher folder's `tarn-launcher.exe`, by the comparison that
// install_self makes: the same canonical path. False when either cannot be resolved (as while
// no installed copy exists) or `own_exe` is an error. Any thread.
[[nodiscard]] bool runs_installed_copy(const std::filesystem::path& launcher_dir,
                                       const std::expected<std::filesystem::path, std::error_code>& own_exe);

}  // namespace tarn::app

#endif  // TARN_APP_INSTALL_SELF_HPP_
