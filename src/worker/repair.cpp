/*
 * The Repair job. It checks every file of the installed build against its stored manifest, with
 * progress over the manifest's total bytes. It then reinstalls that same build, with the damaged
 * files' digests deleted from the store first. Without a current build or a usable stored
 * manifest, it falls back to update.
 */
#include <fmt/format.h>

#include <vector>

#include "install/rules.hpp"
#include "install/store.hpp"
#include "install/verify.hpp"
#include "logging/log.hpp"
#include "worker/debug_list.hpp"
#include "worker/log_target.hpp"
#include "worker/progress.hpp"
#include "worker/worker.hpp"

namespace tarn::worker {

using launcher_proto::FileEntry;

void Worker::repair() {
  if (!paths) return;
  const launcher_proto::InstallPaths where = *paths;
  const std::optional<std::string> installed = install::read_build_id(where.current);
  if (!installed) {
    update();
    return;
  }
  const std::optional<launcher_proto::BuildManifest> stored =
      install::load_stored_manifest(where.builds, *installed);
  // A stored manifest that is not a usable record of this very build cannot say which files are
  // damaged, nor which build to reinstall: an update writes a fresh one.
  if (!stored || stored->build_id != *installed || !install::validate_manifest(*stored)) {
    update();
    return;
  }

  ui.send(UiMessage{UiMessage::Status{"Checking every file..."}});
  std::uint64_t total = 0;
  for (const FileEntry& entry : stored->files) total += entry.size;
  ProgressReporter reporter = ProgressReporter::start(ui, "Checking files", 0, total, now);

  std::vector<const FileEntry*> damaged;
  for (const FileEntry& entry :
       install::damaged_files(stored->files, where.builds / stored->build_id,
                              [&reporter](std::uint64_t bytes) { reporter.report(bytes); }))
    damaged.push_back(&entry);
  if (damaged.empty()) {
    ui.send(UiMessage{UiMessage::Status{"All game files are OK."}});
    return;
  }

  std::vector<std::string> damaged_paths;
  // Files with the same content share one digest, so `redownload` may repeat a digest. Deleting a
  // store file twice does no harm, because a missing file is ignored.
  std::vector<std::string> redownload;
  for (const FileEntry* entry : damaged) {
    damaged_paths.push_back(entry->path);
    redownload.push_back(entry->sha256);
  }
  TARN_LOG_WARN(kLogTarget, "repair", logging::number("count", damaged.size()),
                logging::debug("files", debug_list(damaged_paths)));
  ui.send(UiMessage{UiMessage::Status{fmt::format("Repairing {} file(s)...", damaged.size())}});
  // install is given the stored manifest, not the published one, so repair restores the installed
  // build rather than updating it.
  if (auto repaired = install(*stored, where, redownload); !repaired) {
    ui.send(UiMessage{UiMessage::Error{std::move(repaired.error())}});
    return;
  }
  // refresh sends the current state to the window, and "Repaired." follows its status.
  refresh();
  ui.send(UiMessage{UiMessage::Status{"Repaired."}});
}

}  // namespace tarn::worker
