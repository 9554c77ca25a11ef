// An answer whose status has arrived and whose body the caller pulls.
#ifndef TARN_HTTP_RESPONSE_HPP_
#define TARN_HTTP_RESPONSE_HPP_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "http/error.hpp"

namespace tarn::http {

namespace detail {
class Transfer;
}

// Move-only. Dropping a response whose body has not ended aborts its transfer.
class Response {
 public:
  explicit Response(std::unique_ptr<detail::Transfer> transfer);
  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  ~Response();

  [[nodiscard]] std::uint16_t status() const noexcept;

  // Up to out.size() bytes of the body, waiting until some arrive; 0 once the body has ended.
  // After a failure every further read fails the same way.
  [[nodiscard]] std::expected<std::size_t, Error> read(std::span<std::byte> out);
  // The rest of the body, when it holds at most `max_bytes`; a longer one fails (the transfer is
  // then aborted) with at most about `max_bytes` of it ever held in memory.
  [[nodiscard]] std::expected<std::string, Error> read_all(std::uint64_t max_bytes);

 private:
  std::unique_ptr<detail::Transfer> transfer_;
};

}  // namespace tarn::http

#endif  // TARN_HTTP_RESPONSE_HPP_
