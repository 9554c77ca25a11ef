/*
 * Reads and writes the data folder's own files: the current build id, each kept build's manifest
 * beside its folder, files replaced whole, and removed folders. read_whole_file feeds both
 * readers, which return none instead of an error. write_replacing reports failures as
 * InstallError::Io, naming the step and the path involved. remove_folder only logs its failures
 * under kTarget.
 */
#include "install/store.hpp"

#include <fmt/format.h>

#include <array>
#include <fstream>
#include <span>

#include "install/rules.hpp"
#include "logging/log.hpp"
#include "platform/file_rename.hpp"
#include "platform/file_sync.hpp"
#include "proto/records_json.hpp"
#include "proto/text.hpp"

namespace tarn::install {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "tarn_launcher::install";

// An empty file yields an empty string, not none. A failed open or a read error yields none.
std::optional<std::string> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content;
  std::array<char, 16 * 1024> chunk;
  // The last, partial chunk fails the read but still has a nonzero gcount, so it is appended. The
  // next read gets zero bytes and the loop stops.
  while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
    content.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
  }
  // eof and fail mark the normal end of the file; only bad marks a read error.
  if (in.bad()) return std::nullopt;
  return content;
}

InstallError io_error(std::string_view what, fs::path path, std::error_code error) {
  return InstallError{InstallError::Io{std::string(what), std::move(path), error}};
}

}  // namespace

std::optional<std::string> read_build_id(const fs::path& path) {
  const std::optional<std::string> content = read_whole_file(path);
  if (!content) return std::nullopt;
  if (!launcher_proto::valid_utf8(*content)) return std::nullopt;
  // White space around the id, such as a trailing newline, is dropped. An empty or all-space file
  // gives an empty id, which the check below refuses.
  const std::string_view id = launcher_proto::trim_whitespace(*content);
  if (!valid_build_id(id)) return std::nullopt;
  return std::string(id);
}

fs::path stored_manifest_path(const fs::path& builds, std::string_view build_id) {
  // For id "1.2" this gives "1.2.manifest.json" in `builds`. A valid id holds no separator, so the
  // file stays in that folder.
  return builds / fmt::format("{}.manifest.json", build_id);
}

std::optional<launcher_proto::BuildManifest> load_stored_manifest(const fs::path& builds,
                                                                  std::string_view build_id) {
  // Checked first, so a name such as "../x" never becomes a path.
  if (!valid_build_id(build_id)) return std::nullopt;
  const fs::path path = stored_manifest_path(builds, build_id);
  // A link could stand for any manifest anywhere, steering what pruning keeps and what repair checks.
  std::error_code ec;
  // A missing file sets ec and reports no link. The read below then fails and the result is none.
  if (fs::is_symlink(fs::symlink_status(path, ec))) return std::nullopt;
  const std::optional<std::string> content = read_whole_file(path);
  if (!content) return std::nullopt;
  // The reader refuses invalid UTF-8 wherever it could occur in a manifest.
  auto manifest = json::read<launcher_proto::BuildManifest>(*content);
  if (!manifest) return std::nullopt;
  return std::move(*manifest);
}

std::expected<void, InstallError> write_replacing(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) return std::unexpected(io_error("creating", path.parent_path(), ec));
  }

  fs::path temporary = path;
  // For "current.txt" the sibling is "current.tmp", and for "1.2.manifest.json" it is
  // "1.2.manifest.tmp".
  temporary.replace_extension("tmp");
  // Flushed before the rename, so that even a power loss leaves the old or the new content.
  if (std::error_code error = platform::write_fresh_file(temporary, std::as_bytes(std::span(bytes)))) {
    return std::unexpected(io_error("writing", temporary, error));
  }

  ec = platform::rename_replacing(temporary, path);
  if (ec) return std::unexpected(io_error("renaming into", path, ec));
  return {};
}

std::error_code try_remove_folder(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);  // a missing folder sets ec
  if (!ec) {
    // A regular file or any other kind of entry at the path is reported as not a directory and
    // left in place.
    if (status.type() == fs::file_type::directory || status.type() == fs::file_type::symlink) {
      // Never follows links: a link is removed itself, links inside are removed as links.
      fs::remove_all(path, ec);
    } else {
      ec = std::make_error_code(std::errc::not_a_directory);
    }
  }
  return ec;
}

void remove_folder(const fs::path& path) {
  if (std::error_code ec = try_remove_folder(path)) {
    TARN_LOG_WARN(kTarget, "could not remove folder", logging::display("path", path),
                  logging::display("error", ec.message()));
  }
}

}  // namespace tarn::install
