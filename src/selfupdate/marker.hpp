// The two markers of a launcher self-update: `update_pending` (the update in flight, JSON) and
// `update_failed` (the version of a release that never confirmed, plain text).
//
// These functions keep no state and may run on any thread. No lock guards the files: the two
// launcher processes of an update never change them at the same time, and a reader that races a
// removal finds the file or none, both of which are answers.
#ifndef TARN_SELFUPDATE_MARKER_HPP_
#define TARN_SELFUPDATE_MARKER_HPP_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tarn::selfupdate {

// The update in flight, as `update_pending` holds it.
struct Marker {
  std::string version;        // the new launcher's version
  std::string from_version;   // the running version of the launcher that installed it
  std::uint64_t written = 0;  // seconds since 1970-01-01 UTC when first written; 0 for an earlier clock
  bool started = false;       // set once the new launcher's window has opened

  // The compact JSON form: {"version":…,"from_version":…,"written":…,"started":…}, in this order,
  // without white space or line end. Strings escape only what JSON requires. Cannot fail.
  [[nodiscard]] std::string to_json() const;

  friend bool operator==(const Marker&, const Marker&) = default;
};

// The marker in `update_pending` of `launcher_dir`, or none. A file that cannot be read (missing,
// no access, not UTF-8) is none without a record; one that is not a marker is none with the warn
// record "unreadable update marker" (`error`: the JSON reader's message with its position).
// Accepted: an object with "version", "from_version", "written" (0 to 2^64 - 1) and an optional
// "started" (default false), members in any order, others skipped, none twice; or an array of
// these values in this order, "started" optional.
[[nodiscard]] std::optional<Marker> read_marker(const std::filesystem::path& launcher_dir);

// The version in `update_failed` of `launcher_dir`, trimmed of Unicode white space at both ends;
// none when the file cannot be read as UTF-8 or nothing is left. Nothing is logged.
[[nodiscard]] std::optional<std::string> failed_version(const std::filesystem::path& launcher_dir);

}  // namespace tarn::selfupdate

#endif  // TARN_SELFUPDATE_MARKER_HPP_
