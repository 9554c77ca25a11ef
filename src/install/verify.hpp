// Checking build folders and store files against a manifest: cheaply by sizes, thoroughly by
// digests, and the two walks that pick the store files to download and the files to repair.
#ifndef TARN_INSTALL_VERIFY_HPP_
#define TARN_INSTALL_VERIFY_HPP_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <span>

#include "proto/records.hpp"

namespace tarn::install {

// Told the byte count of each chunk as it is hashed.
using Progress = std::function<void(std::uint64_t bytes)>;

// Whether the file at `path` has exactly the entry's size and SHA-256. Compares the size before it
// reads anything, then hashes the file in 256 KiB chunks, calling `progress` (if set) after each.
// Any failure to read counts as a mismatch.
[[nodiscard]] bool verify_file(const std::filesystem::path& path, const launcher_proto::FileEntry& entry,
                               const Progress& progress);

// Whether the build folder of `manifest` in `builds` holds every file of the manifest at its
// size. Reads no content.
[[nodiscard]] bool build_complete(const launcher_proto::BuildManifest& manifest,
                                  const std::filesystem::path& builds);

// A walk over a manifest's entries that yields the ones it chooses, one at a time: each step
// examines entries only until it has found the next one, so the caller can report progress or
// stop in between. Single pass. It borrows the entries: they must outlive the walk.
class EntryWalk {
 public:
  using Choose = std::function<bool(const launcher_proto::FileEntry&)>;

  class Iterator {
   public:
    using value_type = launcher_proto::FileEntry;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    const launcher_proto::FileEntry& operator*() const { return *walk_->current_; }
    const launcher_proto::FileEntry* operator->() const { return walk_->current_; }
    Iterator& operator++() {
      walk_->next();
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const Iterator& it, std::default_sentinel_t) { return it.done(); }

   private:
    friend class EntryWalk;
    explicit Iterator(EntryWalk* walk) : walk_(walk) {}
    bool done() const { return walk_->current_ == nullptr; }
    EntryWalk* walk_ = nullptr;
  };

  EntryWalk(std::span<const launcher_proto::FileEntry> files, Choose choose);

  // The next chosen entry, or nullptr once the walk is over.
  const launcher_proto::FileEntry* next();

  // Takes the first step unless the walk has already begun.
  Iterator begin();
  std::default_sentinel_t end() const noexcept { return {}; }

 private:
  std::span<const launcher_proto::FileEntry> files_;
  std::size_t position_ = 0;
  bool started_ = false;
  const launcher_proto::FileEntry* current_ = nullptr;
  Choose choose_;
};

// The entries whose content the store in `store` lacks: the first entry of each digest whose
// store file is missing or has another size. Never hashes. An entry whose digest is not 64
// lowercase hex digits names no store file and is not yielded: validation refuses its manifest.
[[nodiscard]] EntryWalk files_to_fetch(std::span<const launcher_proto::FileEntry> files,
                                       const std::filesystem::path& store);

// The entries whose file in `build_folder` is missing or does not verify (every hashed chunk
// reported to `progress`), and those whose path is not safe, without touching the disk for them.
[[nodiscard]] EntryWalk damaged_files(std::span<const launcher_proto::FileEntry> files,
                                      const std::filesystem::path& build_folder, Progress progress);

}  // namespace tarn::install

#endif  // TARN_INSTALL_VERIFY_HPP_
