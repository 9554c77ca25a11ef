/*
 * Compares what is on disk with a manifest's entries. verify_file is the thorough check by size
 * and SHA-256, while build_complete is the cheap check by sizes alone. EntryWalk turns a choice
 * function into a lazy, single-pass range. files_to_fetch and damaged_files each build one, moving
 * a FolderJoin and their other state into the function so that the walk owns them.
 */
#include "install/verify.hpp"

#include <algorithm>
#include <fstream>
#include <memory>
#include <ranges>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "install/rules.hpp"
#include "platform/file_size.hpp"
#include "proto/sha256.hpp"

namespace tarn::install {

namespace fs = std::filesystem;
using launcher_proto::FileEntry;

// Lets an EntryWalk be used in range-for and by std::ranges algorithms.
static_assert(std::ranges::input_range<EntryWalk>);

namespace {

constexpr std::size_t kChunk = 256 * 1024;

// The size of a regular file (links followed) at `path`, or none. One metadata read.
std::optional<std::uint64_t> regular_file_size(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);  // fails for folders and special files
  if (ec) return std::nullopt;
  return size;
}

}  // namespace

bool verify_file(const fs::path& path, const FileEntry& entry, const Progress& progress) {
  // A missing or non-regular file gives none, which differs from every size, so nothing is opened.
  if (regular_file_size(path) != entry.size) return false;

  std::ifstream in;
  in.rdbuf()->pubsetbuf(nullptr, 0);  // our buffer is the only one: chunks go straight into it
  in.open(path, std::ios::binary);
  if (!in) return false;

  const auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
  launcher_proto::Sha256 hash;
  std::uint64_t total = 0;
  // The last partial read fails the stream, but its bytes are still hashed first. The next pass
  // then sees the failed stream and stops.
  while (in) {
    in.read(buffer.get(), static_cast<std::streamsize>(kChunk));
    const auto count = static_cast<std::size_t>(in.gcount());
    if (count == 0) continue;
    hash.update(std::string_view(buffer.get(), count));
    total += count;
    if (progress) progress(count);
  }
  if (in.bad()) return false;
  // The count is checked again because the file may have changed size after it was measured.
  return total == entry.size && hash.finish_hex() == entry.sha256;
}

bool build_complete(const launcher_proto::BuildManifest& manifest, const fs::path& builds) {
  // Checked before joining, so the id cannot lead outside `builds`. A manifest with no files
  // counts as complete.
  if (!valid_build_id(manifest.build_id)) return false;
  FolderJoin in_folder(builds / manifest.build_id);
  // Path texts, not path objects: a refresh checks every file of the build this way.
  return std::ranges::all_of(manifest.files, [&](const FileEntry& entry) {
    const std::u8string* path = in_folder.text(entry.path);
    return path != nullptr && platform::regular_file_size(*path) == entry.size;
  });
}

EntryWalk::EntryWalk(std::span<const FileEntry> files, Choose choose)
    : files_(files), choose_(std::move(choose)) {}

const FileEntry* EntryWalk::next() {
  started_ = true;
  current_ = nullptr;
  // position_ moves past every entry examined, so each call resumes after the last entry yielded.
  // Once the end is reached, current_ stays nullptr and every further call returns it.
  while (position_ < files_.size()) {
    const FileEntry& entry = files_[position_++];
    if (choose_(entry)) {
      current_ = &entry;
      break;
    }
  }
  return current_;
}

EntryWalk::Iterator EntryWalk::begin() {
  // A second call returns an iterator at the current entry without stepping.
  if (!started_) next();
  return Iterator(this);
}

EntryWalk files_to_fetch(std::span<const FileEntry> files, const fs::path& store) {
  return EntryWalk(files, [in_store = FolderJoin(store),
                           seen = std::unordered_set<std::string_view>()](const FileEntry& entry) mutable {
    // Only the first entry of each digest is examined, and later ones are skipped whatever it
    // found. The views point into the borrowed entries.
    if (!seen.insert(entry.sha256).second) return false;
    // Anything else would name a file outside the store.
    if (!valid_digest(entry.sha256)) return false;
    // The digest has passed the check above, so its join is never refused and the pointer is never
    // null.
    return platform::regular_file_size(*in_store.text(entry.sha256)) != entry.size;
  });
}

EntryWalk damaged_files(std::span<const FileEntry> files, const fs::path& build_folder, Progress progress) {
  return EntryWalk(files, [in_folder = FolderJoin(build_folder),
                           progress = std::move(progress)](const FileEntry& entry) mutable {
    const std::optional<fs::path> path = in_folder(entry.path);
    return !path || !verify_file(*path, entry, progress);
  });
}

}  // namespace tarn::install
