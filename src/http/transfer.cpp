#include "http/transfer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "http/engine.hpp"

namespace tarn::http::detail {
namespace {

Error error_of(CURLcode code, const char* detail) {
  std::string text = detail[0] != '\0' ? std::string(detail) : std::string(curl_easy_strerror(code));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return Error{.text = std::move(text), .decoding = code == CURLE_BAD_CONTENT_ENCODING};
}

Error too_long(std::uint64_t max_bytes) {
  return Error{.text = fmt::format("the body is longer than {} bytes", max_bytes)};
}

// Appends `data` to `out`, whose storage may grow to `limit` bytes but never past it (unless
// `data` itself needs more): doubling as usual, but a body close to its bound never reserves
// nearly twice the bound.
void append_within(std::string& out, std::string_view data, std::size_t limit) {
  const std::size_t needed = out.size() + data.size();
  if (needed > out.capacity()) out.reserve(std::max(needed, std::min(out.capacity() * 2, limit)));
  out.append(data);
}

// `size` plus `room`, short of overflowing.
std::size_t plus_room(std::size_t size, std::uint64_t room) {
  return size + static_cast<std::size_t>(
                    std::min<std::uint64_t>(room, std::numeric_limits<std::size_t>::max() - size));
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::expected<std::unique_ptr<Transfer>, Error> Transfer::create(std::shared_ptr<Engine> engine) {
  CURL* handle = engine->take_handle();
  if (handle == nullptr) return std::unexpected(Error{.text = "cannot create a curl easy handle"});
  return std::unique_ptr<Transfer>(new Transfer(std::move(engine), handle));
}

Transfer::Transfer(std::shared_ptr<Engine> engine, CURL* handle)
    : engine_(std::move(engine)), handle_(handle) {}

Transfer::~Transfer() {
  if (attached_) engine_->detach(*this);
  engine_->give_back(handle_);
  curl_slist_free_all(headers_);
  curl_url_cleanup(url_);
}

void Transfer::own(CURLU* url) noexcept {
  curl_url_cleanup(url_);
  url_ = url;
}

void Transfer::own(curl_slist* headers) noexcept {
  curl_slist_free_all(headers_);
  headers_ = headers;
}

void Transfer::set_body(bool decoded, std::uint64_t max_bytes) noexcept {
  decoded_ = decoded;
  max_body_ = max_bytes;
  stated_max_ = max_bytes;
}

std::expected<void, Error> Transfer::start() {
  curl_easy_setopt(handle_, CURLOPT_PRIVATE, this);
  curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, error_buffer_.data());
  curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(handle_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);
  if (auto attached = engine_->attach(*this); !attached) return attached;
  attached_ = true;
  return {};
}

void Transfer::wait_for_head() {
  engine_->run_until([this] { return has_head_ || finished_; });
}

std::expected<std::size_t, Error> Transfer::read(std::span<std::byte> out) {
  if (out.empty()) return 0;
  fill();
  if (held() == 0) {
    if (failed_) return std::unexpected(error_);
    return 0;
  }
  const std::size_t n = std::min(out.size(), held());
  std::memcpy(out.data(), buffer_.data() + read_pos_, n);
  read_pos_ += n;
  if (read_pos_ == buffer_.size()) {
    buffer_.clear();
    read_pos_ = 0;
  }
  return n;
}

std::expected<void, Error> Transfer::read_rest(std::string& out, std::uint64_t max_bytes) {
  const std::uint64_t consumed = received_ - held();
  if (max_bytes < max_body_ - consumed) {
    max_body_ = consumed + max_bytes;
    stated_max_ = max_bytes;
  }
  if (received_ > max_body_) abort(too_long(max_bytes));
  // The rest can never make `out` longer than this, so its storage never grows past it either.
  const std::size_t limit = plus_room(out.size(), max_body_ - consumed);
  std::size_t expected = 0;  // from a stated length, which is only a hint (decoding changes it)
  curl_off_t stated = -1;
  if (!finished_ && curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &stated) == CURLE_OK &&
      stated > 0 && static_cast<std::uint64_t>(stated) > consumed) {
    expected = std::min(plus_room(out.size(), static_cast<std::uint64_t>(stated) - consumed), limit);
  }
  // What arrived before this call is taken over, not copied, when `out` is empty.
  if (out.empty()) {
    buffer_.erase(0, read_pos_);
    out = std::move(buffer_);
  } else {
    append_within(out, std::string_view(buffer_).substr(read_pos_), limit);
  }
  std::string().swap(buffer_);
  read_pos_ = 0;
  if (expected > out.capacity()) out.reserve(expected);
  // From here on curl's data goes straight into `out`, never through the buffer as well; with
  // nothing ever held, fill() runs the transfer to its end.
  sink_ = Sink{.out = &out, .limit = limit};
  fill();
  sink_.reset();
  if (failed_) return std::unexpected(error_);
  return {};
}

void Transfer::fill() {
  if (held() > 0 || finished_) return;
  if (paused_) {
    paused_ = false;
    // Hands over the bytes curl kept back when the buffer was full.
    if (const CURLcode code = curl_easy_pause(handle_, CURLPAUSE_CONT); code != CURLE_OK) {
      fail(error_of(code, ""));
      return;
    }
  }
  engine_->run_until([this] { return held() > 0 || finished_; });
}

void Transfer::finish(CURLcode result) {
  if (finished_) return;
  finished_ = true;
  if (result != CURLE_OK) {
    failed_ = true;
    error_ = refusal_ ? std::move(*refusal_) : error_of(result, error_buffer_.data());
  }
}

void Transfer::abort(Error error) {
  // Also after curl has ended the transfer: what it delivered is dropped.
  finished_ = true;
  failed_ = true;
  error_ = std::move(error);
  if (attached_) {
    engine_->detach(*this);
    attached_ = false;
  }
  buffer_.clear();
  read_pos_ = 0;
}

void Transfer::fail(Error error) {
  if (finished_) return;
  finished_ = true;
  failed_ = true;
  error_ = std::move(error);
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  const std::string_view line(data, size * count);
  // Any other count than the line's length ends the transfer.
  if (!transfer.allowed_coding(line)) return 0;
  // A blank line ends a head; interim (1xx) heads and a proxy's CONNECT answer are not final.
  if (line == "\r\n" || line == "\n") {
    long code = 0;
    curl_easy_getinfo(transfer.handle_, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 200 && code <= 999) {
      transfer.has_head_ = true;
      transfer.status_ = static_cast<std::uint16_t>(code);
    }
  }
  return size * count;
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<Transfer*>(self)->take(data, size * count);
}

// curl decodes a transfer coding such as gzip whether or not it was asked for one, so a transfer
// that must not decode refuses the answer.
bool Transfer::allowed_coding(std::string_view line) {
  constexpr std::string_view kName = "transfer-encoding:";
  if (decoded_ || line.size() < kName.size() || !iequals(line.substr(0, kName.size()), kName)) return true;
  std::string_view codings = line.substr(kName.size());
  while (!codings.empty()) {
    const std::size_t comma = std::min(codings.find(','), codings.size());
    const std::string_view coding = trimmed(codings.substr(0, comma));
    if (!coding.empty() && !iequals(coding, "chunked") && !iequals(coding, "identity")) {
      refusal_ = Error{.text = "the answer has a transfer coding that was not asked for", .decoding = true};
      return false;
    }
    codings.remove_prefix(std::min(comma + 1, codings.size()));
  }
  return true;
}

std::size_t Transfer::take(const char* data, std::size_t length) {
  if (length > max_body_ - received_) {
    refusal_ = too_long(stated_max_);
    return 0;  // any other count than `length` ends the transfer
  }
  if (sink_) {
    append_within(*sink_->out, std::string_view(data, length), sink_->limit);
    received_ += length;
    return length;
  }
  if (!decoded_ && held() > 0 && held() + length > kBodyBufferBytes) {
    paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (read_pos_ > 0) {
    buffer_.erase(0, read_pos_);
    read_pos_ = 0;
  }
  // A decoding transfer may hold all of its body here before anyone reads it.
  append_within(buffer_, std::string_view(data, length), plus_room(buffer_.size(), max_body_ - received_));
  received_ += length;
  return length;
}

}  // namespace tarn::http::detail
