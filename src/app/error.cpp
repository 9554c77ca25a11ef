#include "app/error.hpp"

#include <utility>

namespace tarn::app {

Error::Error(std::string message) : chain_{std::move(message)} {}

// Prepending keeps the outermost context at the front, so Error("b").context("a") displays as "a:
// b".
Error Error::context(std::string message) && {
  chain_.insert(chain_.begin(), std::move(message));
  return std::move(*this);
}

std::string Error::display() const {
  // front() and begin() + 1 are valid because the constructor stores one message and no member
  // removes one.
  std::string text = chain_.front();
  for (auto it = chain_.begin() + 1; it != chain_.end(); ++it) text.append(": ").append(*it);
  return text;
}

}  // namespace tarn::app
