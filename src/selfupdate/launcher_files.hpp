// The names of the files that carry a launcher self-update from one process to the next. All of
// them sit directly in the launcher folder (`launcher` under the data folder).
#ifndef TARN_SELFUPDATE_LAUNCHER_FILES_HPP_
#define TARN_SELFUPDATE_LAUNCHER_FILES_HPP_

#include <string_view>

namespace tarn::selfupdate {

// The installed launcher executable.
inline constexpr std::string_view kLauncherExe = "tarn-launcher.exe";
// The previous launcher, moved aside by an update until the new one confirms.
inline constexpr std::string_view kOldExe = "tarn-launcher.old.exe";
// A new launcher that never confirmed, set aside by the roll-back at start.
inline constexpr std::string_view kFailedExe = "tarn-launcher.failed.exe";
// The complete, verified download of a new launcher, before it is moved into place.
inline constexpr std::string_view kDownload = "tarn-launcher.download";
// A launcher download in progress.
inline constexpr std::string_view kDownloadPart = "tarn-launcher.download.part";
// The update marker (JSON, see Marker).
inline constexpr std::string_view kUpdatePending = "update_pending";
// The version text of a release that never confirmed.
inline constexpr std::string_view kUpdateFailed = "update_failed";

}  // namespace tarn::selfupdate

#endif  // TARN_SELFUPDATE_LAUNCHER_FILES_HPP_
