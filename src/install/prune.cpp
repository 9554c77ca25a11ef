#include "install/prune.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "install/rules.hpp"
#include "install/store.hpp"
#include "logging/log.hpp"
#include "platform/folder_listing.hpp"
#include "platform/path_text.hpp"

namespace tarn::install {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "tarn_launcher::install";
constexpr std::size_t kKeptBuilds = 3;
constexpr std::string_view kAssemblyPrefix = ".tmp-";

struct Listed {
  fs::path path;
  std::string name;                             // as text: what was not text became U+FFFD
  fs::file_type type = fs::file_type::unknown;  // of the entry itself, links not followed
};

// Every entry of `folder`, or the error that stopped the listing. A link in the folder's place
// cannot be listed: a linked `builds` or `files` would lead the removals out of the data folder.
// Nothing is acted on before the whole listing has succeeded.
std::expected<std::vector<Listed>, std::error_code> list_folder(const fs::path& folder) {
  auto listed = platform::list_folder(folder);
  if (!listed) return std::unexpected(listed.error());
  std::vector<Listed> entries;
  entries.reserve(listed->size());
  for (const platform::FolderEntry& entry : *listed) {
    entries.push_back({folder / entry.name, platform::path_to_utf8(entry.name), entry.type});
  }
  return entries;
}

// Candidate names (valid build ids of real folders) with their creation stamps, in name order.
using Candidates = std::map<std::string, std::uint64_t>;

Candidates collect_candidates(const fs::path& builds, const std::vector<Listed>& entries) {
  Candidates candidates;
  for (const Listed& entry : entries) {
    if (entry.type != fs::file_type::directory) continue;
    if (entry.name.starts_with(kAssemblyPrefix)) {
      remove_folder(entry.path);
      continue;
    }
    if (!valid_build_id(entry.name)) continue;
    const std::optional<launcher_proto::BuildManifest> manifest = load_stored_manifest(builds, entry.name);
    candidates.emplace(entry.name, manifest ? manifest->created : 0);
  }
  return candidates;
}

// The current id, then the most recent candidates (ties by name, descending) up to three names.
std::set<std::string, std::less<>> kept_builds(const std::optional<std::string>& current,
                                               const Candidates& candidates) {
  std::set<std::string, std::less<>> kept;
  if (current) kept.insert(*current);

  std::vector<std::pair<std::uint64_t, std::string_view>> by_recency;
  by_recency.reserve(candidates.size());
  for (const auto& [name, stamp] : candidates) by_recency.emplace_back(stamp, name);
  std::ranges::sort(by_recency, std::greater<>());
  for (const auto& [stamp, name] : by_recency) {
    if (kept.size() >= kKeptBuilds) break;
    kept.emplace(name);
  }
  return kept;
}

// Removes one old build: its folder, then its stored manifest. Whether the folder went.
bool remove_build(const fs::path& builds, const std::string& name) {
  std::error_code ec;
  fs::remove_all(builds / name, ec);
  if (ec) {
    TARN_LOG_WARN(kTarget, "could not remove old build", logging::display("build", name),
                  logging::display("error", ec.message()));
    return false;
  }
  const fs::path manifest = stored_manifest_path(builds, name);
  fs::remove(manifest, ec);  // a manifest that is not there is no failure
  if (ec) {
    TARN_LOG_WARN(kTarget, "could not remove manifest", logging::display("path", manifest),
                  logging::display("error", ec.message()));
  }
  return true;
}

// Removes every regular file in the store whose name is not referenced; the count removed.
std::uint64_t clean_store(const fs::path& files, const std::unordered_set<std::string>& referenced) {
  const auto entries = list_folder(files);
  if (!entries) return 0;
  std::uint64_t removed = 0;
  for (const Listed& entry : *entries) {
    // Folders and links are not the store's own; part files and strays are.
    if (referenced.contains(entry.name) || entry.type != fs::file_type::regular) continue;
    std::error_code ec;
    fs::remove(entry.path, ec);
    if (ec) {
      TARN_LOG_WARN(kTarget, "could not remove store file", logging::display("file", entry.name),
                    logging::display("error", ec.message()));
      continue;
    }
    ++removed;
  }
  return removed;
}

}  // namespace

std::expected<Pruned, InstallError> prune(const launcher_proto::InstallPaths& paths) {
  const std::optional<std::string> current = read_build_id(paths.current);

  const auto entries = list_folder(paths.builds);
  if (!entries) {
    if (entries.error() == std::errc::no_such_file_or_directory) return Pruned{};
    return std::unexpected(InstallError{InstallError::Io{"listing", paths.builds, entries.error()}});
  }

  const Candidates candidates = collect_candidates(paths.builds, *entries);
  const auto kept = kept_builds(current, candidates);

  Pruned pruned;
  std::vector<std::string_view> remaining;
  for (const auto& [name, stamp] : candidates) {
    if (!kept.contains(name) && remove_build(paths.builds, name)) {
      pruned.removed.push_back(name);
    } else {
      remaining.push_back(name);
    }
  }

  std::unordered_set<std::string> referenced;
  for (std::string_view name : remaining) {
    const std::optional<launcher_proto::BuildManifest> manifest = load_stored_manifest(paths.builds, name);
    if (!manifest) {
      TARN_LOG_WARN(kTarget, "no manifest for a kept build: store left as is",
                    logging::display("build", name));
      return pruned;
    }
    for (const launcher_proto::FileEntry& entry : manifest->files) referenced.insert(entry.sha256);
  }

  pruned.files = clean_store(paths.files, referenced);
  return pruned;
}

}  // namespace tarn::install
