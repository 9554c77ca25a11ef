// Which records pass: directives of a level for all targets or for the targets that begin with
// a prefix, read from the environment variable TARN_LOG.
#ifndef TARN_LOGGING_FILTER_HPP_
#define TARN_LOGGING_FILTER_HPP_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logging/log.hpp"

namespace tarn::logging {

inline constexpr const char* kFilterVariable = "TARN_LOG";

// Immutable after construction; safe to read from any thread.
//
// Directive syntax: a comma-separated list; each directive is a level name ("trace", "debug",
// "info", "warn", "error", "off"; any letter case), which sets the level for every target, or
// a target prefix, "=" and a level name, which sets it for the targets that begin with that
// prefix (a plain text prefix: "tarn_launcher::work" covers "tarn_launcher::worker"). For a
// record, the matching directive with the longest prefix decides; of two directives with the
// same prefix the later one holds. Blanks around directives and empty directives are ignored.
// A target prefix is made of ASCII letters, digits, '_', ':', '-' and '.'.
class Filter {
 public:
  // Admits nothing.
  Filter() = default;
  // Admits `level` and everything more severe, for every target.
  static Filter at(Level level);
  // The directives of `text`; nullopt when any of them cannot be read.
  static std::optional<Filter> parse(std::string_view text);
  // The filter for a value of TARN_LOG (nullptr: unset). Unset, not UTF-8 or unreadable: "info".
  // Set but empty: admits nothing.
  static Filter from_env_value(const char* value);
  // The filter that TARN_LOG asks for now; a value that is not text (on Windows, not valid
  // UTF-16) counts as one that is not UTF-8.
  static Filter from_env();

  [[nodiscard]] bool admits(Level level, std::string_view target) const noexcept;
  // The most verbose level any directive admits; nullopt when none admits anything.
  [[nodiscard]] std::optional<Level> max_level() const noexcept;

 private:
  struct Directive {
    std::string target;          // empty: every target
    std::optional<Level> level;  // nullopt: off
  };
  void set(std::string target, std::optional<Level> level);

  std::vector<Directive> directives_;  // longest target first, each target once
};

}  // namespace tarn::logging

#endif  // TARN_LOGGING_FILTER_HPP_
