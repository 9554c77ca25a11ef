/*
 * Response is a thin owner of a Transfer: status, read and read_all forward to it, and moving or
 * destroying a Response moves or destroys its Transfer.
 */
#include "http/response.hpp"

#include <utility>

#include "http/transfer.hpp"

namespace tarn::http {

Response::Response(std::unique_ptr<detail::Transfer> transfer) : transfer_(std::move(transfer)) {}
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

std::uint16_t Response::status() const noexcept {
  return transfer_->status();
}

std::expected<std::size_t, Error> Response::read(std::span<std::byte> out) {
  return transfer_->read(out);
}

std::expected<std::string, Error> Response::read_all(std::uint64_t max_bytes) {
  // Starting empty lets read_rest take over the buffered bytes instead of copying them.
  std::string body;
  if (auto done = transfer_->read_rest(body, max_bytes); !done) return std::unexpected(done.error());
  return body;
}

}  // namespace tarn::http
