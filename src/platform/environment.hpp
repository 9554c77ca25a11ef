// Environment values as UTF-8 text.
#ifndef TARN_PLATFORM_ENVIRONMENT_HPP_
#define TARN_PLATFORM_ENVIRONMENT_HPP_

#include <expected>
#include <string>

namespace tarn::platform {

// Why an environment variable gives no text.
enum class NoEnvironmentText { kUnset, kNotText };

// The value of the environment variable `name` (ASCII) as UTF-8, read anew on every call. On
// Windows the wide value is read, since the narrow one speaks the ANSI code page. Fails with
// kUnset when the variable is not set, and with kNotText when its value is not valid UTF-8
// (POSIX) or not valid UTF-16 (Windows). Not safe while another thread changes the environment.
[[nodiscard]] std::expected<std::string, NoEnvironmentText> environment_text(const char* name);

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_ENVIRONMENT_HPP_
