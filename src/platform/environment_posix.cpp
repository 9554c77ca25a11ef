/*
 * Reads the variable with getenv and returns its bytes unchanged when they are valid UTF-8,
 * telling an unset variable apart from one that is not text.
 */
#include <cstdlib>

#include "platform/environment.hpp"
#include "platform/unicode.hpp"

namespace tarn::platform {

std::expected<std::string, NoEnvironmentText> environment_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::unexpected(NoEnvironmentText::kUnset);
  if (!valid_utf8(value)) return std::unexpected(NoEnvironmentText::kNotText);
  return std::string(value);
}

}  // namespace tarn::platform
