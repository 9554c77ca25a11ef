// Removing what earlier launcher updates left in the launcher folder.
#ifndef TARN_APP_LEFTOVERS_HPP_
#define TARN_APP_LEFTOVERS_HPP_

#include <filesystem>

namespace tarn::app {

// Removes `tarn-launcher.failed.exe`, `tarn-launcher.download` and `tarn-launcher.download.part`
// from `launcher_dir`, then whichever of `tarn-launcher.old.exe` and `update_pending` stands
// without the other (a pair is an update in flight and stays). Each removal is logged by
// selfupdate::remove_file_logged; nothing fails. Window thread, during start-up.
void clean_update_leftovers(const std::filesystem::path& launcher_dir);

}  // namespace tarn::app

#endif  // TARN_APP_LEFTOVERS_HPP_
