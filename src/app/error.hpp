// The failure of the start-up: what went wrong, inside the contexts in which it happened.
#ifndef TARN_APP_ERROR_HPP_
#define TARN_APP_ERROR_HPP_

#include <string>
#include <vector>

namespace tarn::app {

// A chain of messages, outermost context first, innermost cause last. A plain value; any thread.
class Error {
 public:
  // An error with `message` as its only, innermost cause.
  explicit Error(std::string message);

  // This error as the cause of a new outermost context.
  [[nodiscard]] Error context(std::string message) &&;

  // Outermost first; never empty.
  [[nodiscard]] const std::vector<std::string>& chain() const noexcept { return chain_; }

  // Every message of the chain, outermost first, joined by ": ".
  [[nodiscard]] std::string display() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::vector<std::string> chain_;
};

}  // namespace tarn::app

#endif  // TARN_APP_ERROR_HPP_
