// Where the launcher keeps its data and which service it talks to. Nothing here keeps state: every
// call reads the environment again, and every call that yields a path makes sure the data folder
// exists (its children are created by whoever writes into them).
#ifndef TARN_PROTO_PATHS_HPP_
#define TARN_PROTO_PATHS_HPP_

#include <expected>
#include <filesystem>
#include <string>

#include "proto/proto_error.hpp"

namespace tarn::launcher_proto {

// The folder "tarn" in the local application data folder, created with its parents if missing.
// Fails with DataFolder "no LOCALAPPDATA / HOME" when there is no such folder, or Io.
[[nodiscard]] std::expected<std::filesystem::path, ProtoError> data_dir();
// The data folder joined with "files", "builds", "current.txt" and "launcher".
[[nodiscard]] std::expected<std::filesystem::path, ProtoError> files_dir();
[[nodiscard]] std::expected<std::filesystem::path, ProtoError> builds_dir();
[[nodiscard]] std::expected<std::filesystem::path, ProtoError> current_file();
[[nodiscard]] std::expected<std::filesystem::path, ProtoError> launcher_dir();
// The data folder joined with "launcher.lock": the file that launchers lock before they write the
// data folder (never removed).
[[nodiscard]] std::expected<std::filesystem::path, ProtoError> lock_file();

// The file-store locations that the worker and the window carry; a plain value.
struct InstallPaths {
  std::filesystem::path files;    // the content store
  std::filesystem::path builds;   // build folders and stored manifests
  std::filesystem::path current;  // current.txt

  // Neither creates `files` or `builds` nor touches `current.txt`.
  [[nodiscard]] static std::expected<InstallPaths, ProtoError> from_data_dir();

  friend bool operator==(const InstallPaths&, const InstallPaths&) = default;
};

// The service base address: TARN_LAUNCHER_URL when it is text (valid UTF-8; on Windows valid
// UTF-16) and not blank (used as it is, white space included), else the built-in address; without
// any trailing "/".
[[nodiscard]] std::string base_url();

}  // namespace tarn::launcher_proto

#endif  // TARN_PROTO_PATHS_HPP_
