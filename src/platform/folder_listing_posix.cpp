/*
 * Lists a folder by opening it as a descriptor that refuses a link in its place, then reads it
 * through a directory stream. Each entry's type comes from readdir, or else from fstatat relative
 * to the same descriptor. Once the stream exists it owns the descriptor, and FolderStream closes
 * both on every return.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/folder_listing.hpp"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;

std::error_code last_error() {
  return {errno, std::system_category()};
}

// Maps the mode's type bits onto the library's file types; any other value gives unknown.
fs::file_type type_of_mode(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return fs::file_type::regular;
    case S_IFDIR:
      return fs::file_type::directory;
    case S_IFLNK:
      return fs::file_type::symlink;
    case S_IFBLK:
      return fs::file_type::block;
    case S_IFCHR:
      return fs::file_type::character;
    case S_IFIFO:
      return fs::file_type::fifo;
    case S_IFSOCK:
      return fs::file_type::socket;
    default:
      return fs::file_type::unknown;
  }
}

// The type readdir gave, or one more metadata read (links not followed) where it gave none.
fs::file_type type_of(int folder, const dirent& entry) {
  // DTTOIF turns d_type into mode bits, so one mapping serves both sources.
  if (entry.d_type != DT_UNKNOWN) return type_of_mode(DTTOIF(entry.d_type));
  struct stat info {};
  // The name is resolved relative to the opened folder's descriptor, not the path, so it names an
  // entry of the folder being listed.
  if (::fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return fs::file_type::unknown;
  return type_of_mode(info.st_mode);
}

// Owns the open folder stream.
struct FolderStream {
  DIR* stream;
  ~FolderStream() { ::closedir(stream); }
};

}  // namespace

std::expected<std::vector<FolderEntry>, std::error_code> list_folder(const fs::path& path) {
  int fd = -1;
  do {
    // O_NOFOLLOW makes a link in the folder's place fail instead of being listed through;
    // O_DIRECTORY refuses a file.
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(last_error());
  DIR* stream = ::fdopendir(fd);
  // If fdopendir fails, the descriptor is still unowned, so it is closed here; after success,
  // closedir closes it.
  if (stream == nullptr) {
    const std::error_code error = last_error();
    ::close(fd);
    return std::unexpected(error);
  }
  const FolderStream owned{stream};

  std::vector<FolderEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on failure, so errno is cleared first and only a
    // nonzero value afterwards means an error.
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) {
      if (errno != 0) return std::unexpected(last_error());
      return entries;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({fs::path(name), type_of(fd, *entry)});
  }
}

}  // namespace tarn::platform
