// What the fake service received and what it answers: the scripting vocabulary of tests.
#ifndef TARN_TESTS_SUPPORT_FAKE_REPLY_HPP_
#define TARN_TESTS_SUPPORT_FAKE_REPLY_HPP_

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as it arrived.
struct ReceivedRequest {
  std::string method;
  std::string target;
  HeaderList headers;  // names in lower case, in the order received
  std::string body;
  std::size_t connection = 0;  // which accepted connection carried it, counted from 1

  // The value of the first header of that (lower-case) name.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

// A scripted answer. The delivery options apply in this order: wait `delay`, send the head (only
// its first `head_stall_after` bytes, then stall) and the body up to `stall_after` or
// `cut_after` bytes (counted on the wire after the head, so chunk framing counts), then stall,
// or cut the connection. The body is framed by a content-length (`content_length` when given,
// else its size), by chunks, or by closing the connection after it. A connection whose answer
// announced a length other than its body's, or none, is closed after the answer.
struct Reply {
  unsigned status = 200;
  std::string body;
  HeaderList headers;  // the framing header (content-length or transfer-encoding) is added
  bool chunked = false;
  std::size_t chunk_size = 4096;
  std::chrono::milliseconds delay{0};
  std::optional<std::size_t> stall_after;  // then send nothing more until the service stops
  std::optional<std::size_t> cut_after;    // then close the connection
  bool reset = false;  // close with a TCP reset; without cut_after, at once and without an answer
  std::optional<std::size_t> content_length;  // announced instead of the body's size
  bool close_delimited = false;               // neither a length nor chunks: the body ends at the close
  std::optional<std::size_t> head_stall_after;

  // A JSON body with its content type.
  [[nodiscard]] static Reply json(unsigned status, std::string body);
  // The service's error body {"code": ..., "message": ...}.
  [[nodiscard]] static Reply api_error(unsigned status, std::string_view code, std::string_view message);
};

// `data` compressed with gzip, for a body sent with `content-encoding: gzip`.
[[nodiscard]] std::string gzip(std::string_view data);
// `size` zero bytes compressed with gzip: a small body that decodes to a large one.
[[nodiscard]] std::string gzip_of_zeros(std::size_t size);

}  // namespace tarn::test

#endif  // TARN_TESTS_SUPPORT_FAKE_REPLY_HPP_
