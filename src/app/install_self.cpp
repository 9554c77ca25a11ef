#include "app/install_self.hpp"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <span>
#include <vector>

#include "logging/log.hpp"
#include "platform/file_sync.hpp"
#include "selfupdate/error.hpp"
#include "selfupdate/file_steps.hpp"
#include "selfupdate/launcher_files.hpp"
#include "selfupdate/plain_files.hpp"

namespace tarn::app {
namespace {

namespace fs = std::filesystem;
using selfupdate::SelfUpdateError;

constexpr std::string_view kTarget = "tarn_launcher";

// Executables can be large (a build with debug information: about 90 MB), so they are compared and
// copied a chunk at a time instead of being read whole.
constexpr std::size_t kChunkSize = std::size_t{1} << 20;

// A file read front to back, a chunk at a time.
class ChunkedFile {
 public:
  static std::expected<ChunkedFile, std::error_code> open(const fs::path& path) {
    errno = 0;
    ChunkedFile file(path);
    if (!file.in_.is_open()) return std::unexpected(last_error());
    return file;
  }

  // The next chunk, empty at the end; valid until the next call.
  std::expected<std::span<const char>, std::error_code> next() {
    if (in_.eof()) return std::span<const char>{};
    errno = 0;
    in_.read(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
    if (in_.bad() || (in_.fail() && !in_.eof())) return std::unexpected(last_error());
    return std::span<const char>(chunk_.data(), static_cast<std::size_t>(in_.gcount()));
  }

 private:
  explicit ChunkedFile(const fs::path& path) : in_(path, std::ios::binary), chunk_(kChunkSize) {}

  // Streams keep no error of their own; the failed call left it in errno.
  static std::error_code last_error() {
    const int error = errno;
    return {error != 0 ? error : EIO, std::generic_category()};
  }

  std::ifstream in_;
  std::vector<char> chunk_;
};

// Whether `installed` holds the bytes of `own_exe` (`own_size` of them). Files of different sizes
// differ without a read; otherwise the first differing chunk ends the comparison. A failed read of
// `installed` counts as different; a failed read of `own_exe` is the error.
std::expected<bool, std::error_code> same_bytes(const fs::path& own_exe, std::uintmax_t own_size,
                                                const fs::path& installed) {
  std::error_code ec;
  if (fs::file_size(installed, ec) != own_size || ec) return false;
  auto own = ChunkedFile::open(own_exe);
  if (!own) return std::unexpected(own.error());
  auto other = ChunkedFile::open(installed);
  if (!other) return false;
  for (;;) {
    const auto a = own->next();
    if (!a) return std::unexpected(a.error());
    const auto b = other->next();
    if (!b || !std::ranges::equal(*a, *b)) return false;
    if (a->empty()) return true;
  }
}

// By the file's identity, not its name: Windows gives one file many names that differ in letter
// case, and links give it many everywhere.
bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

std::expected<void, SelfUpdateError> copy_in(const fs::path& launcher_dir, const fs::path& own_exe,
                                             const fs::path& installed) {
  const auto reading = [&own_exe](std::error_code ec) {
    return std::unexpected(SelfUpdateError::io("reading", own_exe, ec));
  };
  std::error_code ec;
  const std::uintmax_t own_size = fs::file_size(own_exe, ec);
  if (ec) return reading(ec);
  auto same = same_bytes(own_exe, own_size, installed);
  if (!same) return reading(same.error());
  if (*same) return {};
  auto source = ChunkedFile::open(own_exe);
  if (!source) return reading(source.error());

  fs::create_directories(launcher_dir, ec);
  if (ec) return std::unexpected(SelfUpdateError::io("creating", launcher_dir, ec));
  std::optional<std::error_code> read_failure;
  auto written = selfupdate::write_atomic(installed, [&](platform::OutputFile& file) -> std::error_code {
    for (;;) {
      const auto chunk = source->next();
      if (!chunk) return *(read_failure = chunk.error());
      if (chunk->empty()) return {};
      if (std::error_code error = file.write(std::as_bytes(*chunk))) return error;
    }
  });
  if (read_failure) return reading(*read_failure);
  if (!written) return written;
  TARN_LOG_INFO(kTarget, "launcher installed", logging::display("to", installed));
  return {};
}

}  // namespace

void install_self(const fs::path& launcher_dir, const std::expected<fs::path, std::error_code>& own_exe) {
  if (!own_exe) {
    TARN_LOG_WARN(kTarget, "own exe path", logging::display("error", own_exe.error().message()));
    return;
  }
  const fs::path installed = launcher_dir / selfupdate::kLauncherExe;
  if (same_file(*own_exe, installed)) return;
  if (selfupdate::metadata_readable(launcher_dir / selfupdate::kUpdatePending)) return;
  if (auto copied = copy_in(launcher_dir, *own_exe, installed); !copied) {
    TARN_LOG_WARN(kTarget, "could not install the launcher into the data folder",
                  logging::display("error", copied.error().display()));
  }
}

bool runs_installed_copy(const fs::path& launcher_dir,
                         const std::expected<fs::path, std::error_code>& own_exe) {
  return own_exe && same_file(*own_exe, launcher_dir / selfupdate::kLauncherExe);
}

}  // namespace tarn::app
