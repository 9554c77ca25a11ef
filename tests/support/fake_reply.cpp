/*
 * Looks up received headers, builds JSON replies and compresses bodies for tests. gzip_pieces
 * feeds zlib 64 KiB at a time from a fill callback, so gzip_of_zeros can compress a large size
 * without holding it uncompressed.
 */
#include "support/fake_reply.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <stdexcept>

#include "support/service_json.hpp"

namespace tarn::test {

// Linear scan that returns the first match; `name` must already be lower-case because no case
// folding happens here.
std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (n == name) return v;
  }
  return std::nullopt;
}

Reply Reply::json(unsigned status, std::string body) {
  return Reply{.status = status, .body = std::move(body), .headers = {{"content-type", "application/json"}}};
}

Reply Reply::api_error(unsigned status, std::string_view code, std::string_view message) {
  return json(status, api_error_json(code, message));
}

namespace {

// Compresses `size` bytes that `fill` writes piece by piece into the buffer it is given.
template <class Fill>
std::string gzip_pieces(std::size_t size, Fill fill) {
  // Zero-initialised, so the allocator fields are null and zlib uses its defaults.
  z_stream stream{};
  // 15 window bits, plus 16 for the gzip wrapper.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::array<unsigned char, 64 * 1024> in{};
  std::array<unsigned char, 64 * 1024> out{};
  std::string compressed;
  std::size_t done = 0;
  int result = Z_OK;
  // A do-while, so empty input still runs once with Z_FINISH and yields a valid empty gzip stream.
  do {
    const std::size_t piece = std::min(size - done, in.size());
    fill(std::span(in.data(), piece), done);
    done += piece;
    stream.next_in = in.data();
    stream.avail_in = static_cast<uInt>(piece);
    const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled output buffer means deflate may have more to emit, so it is called again
    // with the same flush.
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      result = deflate(&stream, flush);
      compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (done < size);
  deflateEnd(&stream);
  // Z_STREAM_END arrives only after the last Z_FINISH call has drained all output.
  if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return compressed;
}

}  // namespace

std::string gzip(std::string_view data) {
  return gzip_pieces(data.size(), [&](std::span<unsigned char> piece, std::size_t at) {
    std::memcpy(piece.data(), data.data() + at, piece.size());
  });
}

std::string gzip_of_zeros(std::size_t size) {
  return gzip_pieces(size, [](std::span<unsigned char> piece, std::size_t) {
    std::ranges::fill(piece, static_cast<unsigned char>(0));
  });
}

}  // namespace tarn::test
