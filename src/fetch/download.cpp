/*
 * Streams a response body through a SHA-256 digest into a buffered part file, then renames it over
 * the target. write_part does every check: it counts bytes against the expected size on each
 * chunk, flushes and syncs the file, then compares the digest. download_to_file renames only after
 * all of them pass, and removes the part file after any failure, a failed rename included.
 */
#include "fetch/download.hpp"

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "logging/log.hpp"
#include "platform/file_rename.hpp"
#include "platform/file_sync.hpp"
#include "proto/sha256.hpp"

namespace tarn::fetch {
namespace {

using What = FetchError::Io::What;

// Reads take up to 64 KiB and writes gather up to 256 KiB, so four full reads fill the buffer and
// the fifth flushes it.
constexpr std::size_t kReadBytes = 64 * 1024;
constexpr std::size_t kWriteBytes = 256 * 1024;

std::unexpected<FetchError> io_error(What what, const std::filesystem::path& path, std::error_code error) {
  return std::unexpected(FetchError{FetchError::Io{.what = what, .path = path, .error = error}});
}

// Collects small writes into large ones in front of the file.
class BufferedFile {
 public:
  explicit BufferedFile(platform::OutputFile file)
      : file_(std::move(file)), buffer_(new std::byte[kWriteBytes]) {}

  std::error_code write(std::span<const std::byte> data) {
    if (used_ + data.size() > kWriteBytes) {
      if (auto error = flush()) return error;
    }
    // Reached with an empty buffer only, because either the flush above ran or used_ was already
    // 0, so the file keeps the byte order.
    if (data.size() >= kWriteBytes) return file_.write(data);
    std::memcpy(buffer_.get() + used_, data.data(), data.size());
    used_ += data.size();
    return {};
  }

  std::error_code flush() {
    // used_ is reset before the write, so a failed write is not retried by a later flush.
    const std::size_t used = std::exchange(used_, 0);
    return file_.write(std::span(buffer_.get(), used));
  }

  platform::OutputFile& file() { return file_; }

 private:
  platform::OutputFile file_;
  std::unique_ptr<std::byte[]> buffer_;
  std::size_t used_ = 0;
};

// Everything up to the rename. The part file is closed when this returns, whatever happened.
std::expected<void, FetchError> write_part(http::Response& response, const std::filesystem::path& part,
                                           std::uint64_t size, std::string_view sha256,
                                           const Progress& progress) {
  if (const std::filesystem::path parent = part.parent_path(); !parent.empty()) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return io_error(What::kCreating, parent, error);
  }
  auto created = platform::create_fresh_file(part);
  if (!created) return io_error(What::kCreating, part, created.error());
  BufferedFile out(std::move(*created));

  launcher_proto::Sha256 digest;
  std::uint64_t received = 0;
  const auto chunk = std::make_unique_for_overwrite<std::byte[]>(kReadBytes);
  for (;;) {
    auto read = response.read(std::span(chunk.get(), kReadBytes));
    if (!read) {
      return std::unexpected(
          FetchError{FetchError::ReadFailed{.received = received, .expected = size, .error = read.error()}});
    }
    if (*read == 0) break;
    // With size 100 and two reads of 64 bytes, received is 128 on the second read and the call
    // fails with none of that chunk kept.
    received += *read;
    // Checked before the chunk is hashed or written: nothing past the expected size is kept.
    if (received > size)
      return std::unexpected(FetchError{FetchError::WrongSize{.expected = size, .got = received}});
    const auto bytes = std::span<const std::byte>(chunk.get(), *read);
    digest.update(bytes);
    if (auto error = out.write(bytes)) return io_error(What::kWriting, part, error);
    if (progress) progress(*read);
  }
  // A body that ends short, say 90 of 100 bytes, fails before anything is flushed or synced.
  if (received != size)
    return std::unexpected(FetchError{FetchError::WrongSize{.expected = size, .got = received}});
  // Flush before sync: the buffered tail, up to 256 KiB, must be in the file before sync pushes it
  // to disk.
  if (auto error = out.flush()) return io_error(What::kWriting, part, error);
  if (auto error = out.file().sync()) return io_error(What::kFlushing, part, error);
  // The data is on the disk already; closing cannot lose it any more.
  out.file().close();

  std::string got = digest.finish_hex();
  if (got != sha256) {
    return std::unexpected(
        FetchError{FetchError::WrongHash{.expected = std::string(sha256), .got = std::move(got)}});
  }
  return {};
}

// A part file that cannot be removed is only logged, since the failure that led here is what the
// caller gets.
void remove_part(const std::filesystem::path& part) {
  std::error_code error;
  std::filesystem::remove(part, error);  // a part file that is not there is no error
  // Nor is one whose folder is a file: it cannot exist either (Windows calls both "not found").
  if (error && error != std::errc::not_a_directory) {
    TARN_LOG_WARN("tarn_launcher::fetch", "could not remove partial download", logging::display("path", part),
                  logging::display("error", error.message()));
  }
}

}  // namespace

std::expected<void, FetchError> download_to_file(http::Response response, const std::filesystem::path& target,
                                                 const std::filesystem::path& part, std::uint64_t size,
                                                 std::string_view sha256, const Progress& progress) {
  auto written = write_part(response, part, size, sha256, progress);
  // A failed rename becomes an Io error, so the cleanup below removes the part file for it as
  // well.
  if (written) {
    const std::error_code error = platform::rename_replacing(part, target);
    if (error) written = io_error(What::kRenaming, part, error);
  }
  if (!written) remove_part(part);
  return written;
}

}  // namespace tarn::fetch
