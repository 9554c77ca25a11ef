// Internal to the http module: one request in flight, from its easy handle's set-up to the end
// of its body. The body is held in a bounded buffer: when the caller does not read, the
// transfer pauses instead of buffering the rest. A decoding transfer never pauses, since curl
// would go on decoding the rest of a network read into a buffer of its own; the body's bound
// limits what it holds instead.
#ifndef TARN_HTTP_TRANSFER_HPP_
#define TARN_HTTP_TRANSFER_HPP_

#include <curl/curl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "http/error.hpp"

namespace tarn::http::detail {

class Engine;

// What one socket read may bring (curl's receive buffer) and what a transfer holds for its reader
// before it pauses: equal, so that the data of a read is never set aside by a pause. Large reads
// keep a big download near the speed of the disk.
inline constexpr std::size_t kBodyBufferBytes = 1024 * 1024;

class Transfer {
 public:
  // Takes an easy handle from the engine; fails when curl cannot make one.
  [[nodiscard]] static std::expected<std::unique_ptr<Transfer>, Error> create(std::shared_ptr<Engine> engine);
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer();

  // The handle for setting request options before start().
  [[nodiscard]] CURL* handle() const noexcept { return handle_; }
  // Storage that must live as long as the transfer: the URL, the header list, the body.
  void own(CURLU* url) noexcept;
  void own(curl_slist* headers) noexcept;
  [[nodiscard]] std::string& body() noexcept { return body_; }
  // Before start(): whether curl decodes the body, and the longest body taken.
  void set_body(bool decoded, std::uint64_t max_bytes) noexcept;

  [[nodiscard]] std::expected<void, Error> start();

  // Runs until the final response head has arrived or the transfer has ended.
  void wait_for_head();
  [[nodiscard]] bool has_head() const noexcept { return has_head_; }
  [[nodiscard]] std::uint16_t status() const noexcept { return status_; }
  // Why the transfer failed; only meaningful once it ended without success.
  [[nodiscard]] const Error& error() const noexcept { return error_; }
  [[nodiscard]] bool failed() const noexcept { return finished_ && failed_; }

  [[nodiscard]] std::expected<std::size_t, Error> read(std::span<std::byte> out);
  // Appends the rest of the body to `out`; a rest longer than `max_bytes` aborts the transfer.
  // `out` is reserved from a stated length (at most the bound) and never grows past the bound.
  [[nodiscard]] std::expected<void, Error> read_rest(std::string& out, std::uint64_t max_bytes);

  // Called by the engine when curl reports the end of the transfer.
  void finish(CURLcode result);
  void fail(Error error);

 private:
  Transfer(std::shared_ptr<Engine> engine, CURL* handle);
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  std::size_t take(const char* data, std::size_t length);
  [[nodiscard]] bool allowed_coding(std::string_view header_line);
  // Ends the transfer at once, failed.
  void abort(Error error);
  [[nodiscard]] std::size_t held() const noexcept { return buffer_.size() - read_pos_; }
  // Waits until body bytes are held or the transfer has ended.
  void fill();

  std::shared_ptr<Engine> engine_;
  CURL* handle_;
  CURLU* url_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::string body_;
  std::array<char, CURL_ERROR_SIZE> error_buffer_{};

  bool attached_ = false;
  bool has_head_ = false;
  bool paused_ = false;
  bool finished_ = false;
  bool failed_ = false;
  std::uint16_t status_ = 0;
  Error error_;
  // Why this side ended the transfer from a callback; curl itself only sees a write error.
  std::optional<Error> refusal_;

  bool decoded_ = false;
  std::uint64_t max_body_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t stated_max_ = max_body_;  // the bound as the caller gave it, for the error text
  std::uint64_t received_ = 0;            // body bytes taken from curl

  std::string buffer_;  // a string, so that read_rest() can take it over whole
  std::size_t read_pos_ = 0;

  // While read_rest() runs: where the body goes instead of the buffer, and how far that string's
  // storage may grow.
  struct Sink {
    std::string* out;
    std::size_t limit;
  };
  std::optional<Sink> sink_;
};

}  // namespace tarn::http::detail

#endif  // TARN_HTTP_TRANSFER_HPP_
