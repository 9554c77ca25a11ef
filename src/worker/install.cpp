/*
 * Installs a build from its manifest into a store of files named by digest and a folder for each
 * build. install first deletes the store files it was asked to download again. It then loops:
 * fetch_missing downloads each entry the store lacks, trying each file up to kAttempts times with
 * session renewal and progress. assemble verifies each store file and hard-links or copies it into
 * a ".tmp-<id>" staging folder, which move_into_place swaps in. If the first pass finds damaged
 * store files, they are deleted and a second pass runs. Only after the folder stands are the
 * stored manifest and then current written, and old builds pruned.
 */
#include <fmt/format.h>

#include <set>
#include <system_error>
#include <variant>
#include <vector>

#include "fetch/download.hpp"
#include "fetch/store_file.hpp"
#include "install/prune.hpp"
#include "install/rules.hpp"
#include "install/store.hpp"
#include "install/verify.hpp"
#include "logging/log.hpp"
#include "platform/file_rename.hpp"
#include "proto/records_json.hpp"
#include "service/user_message.hpp"
#include "worker/debug_list.hpp"
#include "worker/log_target.hpp"
#include "worker/progress.hpp"
#include "worker/worker.hpp"

namespace tarn::worker {

namespace fs = std::filesystem;
using launcher_proto::BuildManifest;
using launcher_proto::FileEntry;
using launcher_proto::InstallPaths;

namespace {

// Tries for each store file in fetch_missing. The waits between tries grow as 1, 2 and 3 seconds,
// so a file that never arrives costs 6 seconds of sleep before the install fails.
constexpr int kAttempts = 4;

// Wraps an I/O failure as InstallError's Io case, with the action, the path and the system error.
install::InstallError io_error(std::string_view what, fs::path path, std::error_code error) {
  return install::InstallError{install::InstallError::Io{std::string(what), std::move(path), error}};
}

// Appends ".part" to the store file's name; download_to_file is given this path beside the final
// target.
fs::path part_file(fs::path store_file) {
  store_file += ".part";
  return store_file;
}

// Moves the verified assembly folder into place. An older folder of the same build is set aside
// first and removed only once the new one stands, so a crash or a locked file never leaves the
// build without a folder. Its name begins with ".tmp-" (pruning clears leftovers) and holds "~",
// which no build id has, so no assembly folder can ever take it.
std::expected<void, install::InstallError> move_into_place(const fs::path& staging, const fs::path& builds,
                                                           const std::string& build_id) {
  const fs::path build = builds / build_id;
  const fs::path aside = builds / fmt::format(".tmp-{}~replaced", build_id);
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link at the build's name also counts as an
  // old folder. An error while reading the status is treated as absence.
  const bool had_old = fs::exists(fs::symlink_status(build, ec));
  if (had_old) {
    // A leftover aside folder from an earlier failed run is removed first, so the rename below has
    // a free name to move into.
    if (fs::exists(fs::symlink_status(aside, ec))) {
      if (std::error_code removed = install::try_remove_folder(aside))
        return std::unexpected(io_error("replacing", build, removed));
    }
    ec = platform::rename_replacing(build, aside);
    if (ec) return std::unexpected(io_error("replacing", build, ec));
  }
  // If this move fails, the old folder is renamed back under the build's name. The error returned
  // is the move's, not that of the restore.
  ec = platform::rename_replacing(staging, build);
  if (ec) {
    if (had_old) {
      const std::error_code back = platform::rename_replacing(aside, build);
      // The build is left without a folder; only this record tells where the old one waits.
      if (back) {
        TARN_LOG_ERROR(kLogTarget, "could not put the old build folder back", logging::display("path", aside),
                       logging::display("error", back.message()));
      }
    }
    return std::unexpected(io_error("moving into place", staging, ec));
  }
  if (had_old) install::remove_folder(aside);
  return {};
}

}  // namespace

// Deletes one store file so that the next fetch_missing downloads it again. A file that is already
// missing counts as done. Any other failure is only logged, because a file that stays is verified
// again by assemble.
void remove_store_file(const fs::path& files, std::string_view sha256) {
  // Only a digest names a store file: any other text could lead out of the store.
  if (!install::valid_digest(sha256)) return;
  const fs::path path = files / sha256;
  std::error_code ec;
  if (fs::remove(path, ec) || !ec || ec == std::errc::no_such_file_or_directory) return;
  TARN_LOG_WARN(kLogTarget, "could not remove store file", logging::display("path", path),
                logging::display("error", ec.message()));
}

// One download attempt. Session renewal wraps only the request, and an empty token is passed when
// there is none. The reporter starts once the service has answered and counts on from `completed`
// of `total`. A failed transfer becomes a Bad service error. When the failure was local I/O, its
// text is also kept in `local`, which fetch_missing shows in place of a network message.
std::expected<void, Worker::FailedAttempt> Worker::fetch_store_file(const FileEntry& entry,
                                                                    const fs::path& files,
                                                                    const std::string& label,
                                                                    std::uint64_t completed,
                                                                    std::uint64_t total) {
  auto answer = with_session_renewal([&](const std::optional<std::string>& token) {
    return fetch::get_store_file(client, entry, token.value_or(""));
  });
  if (!answer) return std::unexpected(FailedAttempt{std::move(answer.error()), std::nullopt});
  ProgressReporter reporter = ProgressReporter::start(ui, label, completed, total, now);
  const fs::path target = files / entry.sha256;
  auto done = fetch::download_to_file(std::move(*answer), target, part_file(target), entry.size, entry.sha256,
                                      [&reporter](std::uint64_t bytes) { reporter.report(bytes); });
  if (!done) {
    std::string text = done.error().display();
    std::optional<std::string> local;
    if (std::holds_alternative<fetch::FetchError::Io>(done.error().kind)) local = text;
    return std::unexpected(
        FailedAttempt{service::ServiceError{service::ServiceError::Bad{std::move(text)}}, std::move(local)});
  }
  return {};
}

// files_to_fetch leaves out files the store already has, so `total` sums only the bytes to
// download. Example: missing files of 10, 20 and 30 bytes give a total of 60, and after the first
// file the bar reads 10 of 60.
std::expected<void, std::string> Worker::fetch_missing(const BuildManifest& build,
                                                       const InstallPaths& where) {
  std::vector<FileEntry> missing;
  std::uint64_t total = 0;
  for (const FileEntry& entry : install::files_to_fetch(build.files, where.files)) {
    missing.push_back(entry);
    total += entry.size;
  }

  std::uint64_t completed = 0;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    const FileEntry& entry = missing[i];
    const std::string label = fmt::format("Downloading file {} of {}", i + 1, missing.size());
    for (int attempt = 1;; ++attempt) {
      auto fetched = fetch_store_file(entry, where.files, label, completed, total);
      if (fetched) break;
      const service::ServiceError& error = fetched.error().error;
      // On the last attempt the message is chosen in this order: the local I/O text, then a
      // damaged-transfer message for a Bad error, and otherwise the service's message for the
      // player.
      if (attempt == kAttempts) {
        TARN_LOG_ERROR(kLogTarget, "download failed", logging::display("file", entry.path),
                       logging::display("error", error.display()));
        // A full disk or a vanished folder is for the player to mend, not the network.
        if (const std::optional<std::string>& local = fetched.error().local)
          return std::unexpected(fmt::format("Installing failed: {}", *local));
        if (std::holds_alternative<service::ServiceError::Bad>(error.kind))
          return std::unexpected(
              fmt::format("Downloading {} failed: the file was damaged on the way.", entry.path));
        return std::unexpected(service::user_message(error));
      }
      TARN_LOG_WARN(kLogTarget, "download failed; retrying", logging::display("file", entry.path),
                    logging::number("attempt", attempt), logging::display("error", error.display()));
      // The retry label keeps the progress at `completed`; bytes from the failed attempt are not
      // counted.
      ui.send(UiMessage{UiMessage::Progress{fmt::format("{} (retry {})", label, attempt), completed, total}});
      sleep(std::chrono::seconds(attempt));
    }
    completed += entry.size;
    ui.send(UiMessage{UiMessage::Progress{label, completed, total}});
  }
  return {};
}

// Progress spans every byte in the manifest, not only the downloaded ones, because every store
// file is verified. The manifest is validated before any path is joined. A staging folder left
// behind by a crash is removed so its old files cannot mix in.
std::expected<void, install::InstallError> Worker::assemble(const BuildManifest& build,
                                                            const InstallPaths& where) {
  std::uint64_t verify_total = 0;
  for (const FileEntry& entry : build.files) verify_total += entry.size;
  ui.send(UiMessage{UiMessage::Progress{"Verifying files", 0, verify_total}});
  ProgressReporter reporter = ProgressReporter::start(ui, "Verifying files", 0, verify_total, now);

  if (auto valid = install::validate_manifest(build); !valid) return valid;
  std::error_code ec;
  fs::create_directories(where.builds, ec);
  if (ec) return std::unexpected(io_error("creating", where.builds, ec));
  const fs::path staging = where.builds / fmt::format(".tmp-{}", build.build_id);
  if (fs::exists(fs::symlink_status(staging, ec))) {
    if (std::error_code removed = install::try_remove_folder(staging))
      return std::unexpected(io_error("removing", staging, removed));
  }

  std::set<std::string> damaged;
  install::FolderJoin in_staging(staging);
  const install::Progress verified = [&reporter](std::uint64_t bytes) { reporter.report(bytes); };
  for (const FileEntry& entry : build.files) {
    const std::optional<fs::path> target = in_staging(entry.path);
    if (!target)
      return std::unexpected(install::InstallError{install::InstallError::BadManifest{entry.path}});
    fs::create_directories(target->parent_path(), ec);
    if (ec) return std::unexpected(io_error("creating", target->parent_path(), ec));
    const fs::path store_file = where.files / entry.sha256;
    // A damaged store file is never linked in: on Windows a link to a file that another program
    // holds open cannot be removed, and this folder could not be removed with it. One that is
    // missing fails to be copied below.
    const bool sound = install::verify_file(store_file, entry, verified);
    // Damaged entries are collected rather than returned at once, so one pass names every bad
    // digest for install to delete together. The set records a digest shared by several paths only
    // once.
    if (!sound && fs::is_regular_file(store_file, ec)) {
      damaged.insert(entry.sha256);
      continue;
    }
    // A hard link shares the store file's bytes without copying them. When the link is refused,
    // the file is copied instead.
    fs::create_hard_link(store_file, *target, ec);
    bool copied = false;
    if (ec) {
      fs::copy_file(store_file, *target, ec);
      if (ec) return std::unexpected(io_error("copying", store_file, ec));
      copied = true;
    }
    // A copy is a file of its own, checked again.
    if (!sound || (copied && !install::verify_file(*target, entry, {}))) damaged.insert(entry.sha256);
  }
  // On any damage the staging folder is removed, and the installed build stays as it was.
  if (!damaged.empty()) {
    install::remove_folder(staging);
    return std::unexpected(install::InstallError{
        install::InstallError::Damaged{std::vector<std::string>(damaged.begin(), damaged.end())}});
  }
  return move_into_place(staging, where.builds, build.build_id);
}

// Digests in `redownload` are deleted before the first fetch, so those files are downloaded
// afresh. At most two passes run. A Damaged error on the first pass deletes those store files and
// repeats fetching and assembly. Any other error, or damage on the second pass, ends the install
// with a message for the player.
std::expected<void, std::string> Worker::install(const BuildManifest& build, const InstallPaths& where,
                                                 std::span<const std::string> redownload) {
  for (const std::string& digest : redownload) remove_store_file(where.files, digest);

  for (int pass = 1;; ++pass) {
    if (auto fetched = fetch_missing(build, where); !fetched) return fetched;
    auto assembled = assemble(build, where);
    if (assembled) break;
    const install::InstallError& error = assembled.error();
    const auto* damaged = std::get_if<install::InstallError::Damaged>(&error.kind);
    if (damaged != nullptr && pass == 1) {
      TARN_LOG_WARN(kLogTarget, "damaged store files; downloading them again",
                    logging::number("count", damaged->digests.size()));
      for (const std::string& digest : damaged->digests) remove_store_file(where.files, digest);
      continue;
    }
    TARN_LOG_ERROR(kLogTarget, "assembling the build", logging::display("error", error.display()));
    return std::unexpected(fmt::format("Installing failed: {}", error.display()));
  }

  // current.txt names the build only once its folder and stored manifest are in place.
  auto stored = install::write_replacing(install::stored_manifest_path(where.builds, build.build_id),
                                         launcher_proto::write_pretty(build));
  if (!stored) return std::unexpected(fmt::format("Installing failed: {}", stored.error().display()));
  // Writing current last means that a failure before this point leaves the previous build named as
  // current.
  auto current = install::write_replacing(where.current, build.build_id);
  if (!current) return std::unexpected(fmt::format("Installing failed: {}", current.error().display()));

  // A pruning failure is only logged; the install has already succeeded.
  if (auto pruned = install::prune(where)) {
    TARN_LOG_INFO(kLogTarget, "pruned", logging::debug("removed", debug_list(pruned->removed)),
                  logging::number("files", pruned->files));
  } else {
    TARN_LOG_WARN(kLogTarget, "pruning old builds", logging::display("error", pruned.error().display()));
  }
  TARN_LOG_INFO(kLogTarget, "installed", logging::display("build", build.build_id));
  return {};
}

}  // namespace tarn::worker
