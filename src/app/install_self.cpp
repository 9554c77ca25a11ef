#include "app/install_self.hpp"

#include <array>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string>

#include "logging/log.hpp"
#include "selfupdate/error.hpp"
#include "selfupdate/file_steps.hpp"
#include "selfupdate/launcher_files.hpp"
#include "selfupdate/plain_files.hpp"

namespace tarn::app {
namespace {

namespace fs = std::filesystem;
using selfupdate::SelfUpdateError;

constexpr std::string_view kTarget = "tarn_launcher";

std::expected<std::string, std::error_code> read_whole_file(const fs::path& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  std::string content;
  std::array<char, 64 * 1024> chunk;
  while (in && (in.read(chunk.data(), chunk.size()) || in.gcount() > 0)) {
    content.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (!in.eof() || in.bad()) {
    // Streams keep no error of their own; the failed call left it in errno.
    const int error = errno;
    return std::unexpected(std::error_code(error != 0 ? error : EIO, std::generic_category()));
  }
  return content;
}

// By the file's identity, not its name: Windows gives one file many names that differ in letter
// case, and links give it many everywhere.
bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

std::expected<void, SelfUpdateError> copy_in(const fs::path& launcher_dir, const fs::path& own_exe,
                                             const fs::path& installed) {
  auto bytes = read_whole_file(own_exe);
  if (!bytes) return std::unexpected(SelfUpdateError::io("reading", own_exe, bytes.error()));
  if (auto present = read_whole_file(installed); present && *present == *bytes) return {};

  std::error_code ec;
  fs::create_directories(launcher_dir, ec);
  if (ec) return std::unexpected(SelfUpdateError::io("creating", launcher_dir, ec));
  if (auto written = selfupdate::write_atomic(installed, *bytes); !written) return written;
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

}  // namespace tarn::app
