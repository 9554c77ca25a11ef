// Structured log records: a level, a target named after the module, a lower-case message and
// named fields. Safe to call from any thread once the process-wide set-up is installed.
#ifndef TARN_LOGGING_LOG_HPP_
#define TARN_LOGGING_LOG_HPP_

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tarn::logging {

// Most severe first; a filter that admits a level admits every more severe one.
enum class Level : std::uint8_t { kError = 1, kWarn, kInfo, kDebug, kTrace };

// One named field of a record. It borrows its name and usually its text, so it lives no longer
// than the statement that makes the record; converted values (paths) are owned.
struct Field {
  enum class Kind : std::uint8_t {
    kText,     // written quoted and escaped
    kDisplay,  // written as it stands, control characters escaped
    kDebug,    // a debug form the caller has already rendered; written as a display text
    kSigned,
    kUnsigned,
    kBool,
  };

  std::string_view name;
  Kind kind = Kind::kDisplay;
  std::string_view borrowed;
  std::string owned;  // used instead of `borrowed` when `owns` is set
  bool owns = false;
  std::int64_t signed_value = 0;
  std::uint64_t unsigned_value = 0;
  bool bool_value = false;

  // The text of a kText, kDisplay or kDebug field.
  [[nodiscard]] std::string_view text() const noexcept { return owns ? owned : borrowed; }
};

// A text value: written in double quotes with escapes.
[[nodiscard]] Field text(std::string_view name, std::string_view value);
// A display text: written without quotes, unchanged but for control characters, which are
// escaped (\n, \r, \t, \u{..}) so that no text can start a line of its own.
[[nodiscard]] Field display(std::string_view name, std::string_view value);
[[nodiscard]] Field display(std::string_view name, const std::string& value);
[[nodiscard]] Field display(std::string_view name, const char* value);
// A path as the system writes it (backslashes on Windows), as a display text.
[[nodiscard]] Field display(std::string_view name, const std::filesystem::path& value);
// A debug form that the caller rendered (for example a job or an event), as a display text.
[[nodiscard]] Field debug(std::string_view name, std::string_view value);
[[nodiscard]] Field flag(std::string_view name, bool value);

// Integers of any width and sign; a bool is a flag, not a number.
template <class T>
concept WholeNumber = std::integral<T> && !std::same_as<T, bool>;

template <WholeNumber T>
[[nodiscard]] Field number(std::string_view name, T value) {
  Field f{.name = name};
  if constexpr (std::signed_integral<T>) {
    f.kind = Field::Kind::kSigned;
    f.signed_value = value;
  } else {
    f.kind = Field::Kind::kUnsigned;
    f.unsigned_value = value;
  }
  return f;
}

// Whether the installed filter admits a record of this level and target. Lock-free and cheap:
// callers use it (through TARN_LOG) so that a rejected record costs no formatting and no
// allocation; a level more verbose than any directive admits costs one comparison.
[[nodiscard]] bool enabled(Level level, std::string_view target) noexcept;

// Hands one record that enabled() admitted to the installed output. Never blocks on I/O and
// never throws.
void emit(Level level, std::string_view target, std::string_view message,
          std::initializer_list<Field> fields) noexcept;

}  // namespace tarn::logging

// TARN_LOG(level, target, message, fields...): the fields are only evaluated when the record
// passes the filter.
#define TARN_LOG(level, target, message, ...)                             \
  do {                                                                    \
    if (::tarn::logging::enabled((level), (target))) {                    \
      ::tarn::logging::emit((level), (target), (message), {__VA_ARGS__}); \
    }                                                                     \
  } while (false)

#define TARN_LOG_ERROR(target, message, ...) \
  TARN_LOG(::tarn::logging::Level::kError, target, message __VA_OPT__(, ) __VA_ARGS__)
#define TARN_LOG_WARN(target, message, ...) \
  TARN_LOG(::tarn::logging::Level::kWarn, target, message __VA_OPT__(, ) __VA_ARGS__)
#define TARN_LOG_INFO(target, message, ...) \
  TARN_LOG(::tarn::logging::Level::kInfo, target, message __VA_OPT__(, ) __VA_ARGS__)
#define TARN_LOG_DEBUG(target, message, ...) \
  TARN_LOG(::tarn::logging::Level::kDebug, target, message __VA_OPT__(, ) __VA_ARGS__)
#define TARN_LOG_TRACE(target, message, ...) \
  TARN_LOG(::tarn::logging::Level::kTrace, target, message __VA_OPT__(, ) __VA_ARGS__)

#endif  // TARN_LOGGING_LOG_HPP_
