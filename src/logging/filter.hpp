// Which records pass: directives of a level for all targets or for a target prefix.
#ifndef TARN_LOGGING_FILTER_HPP_
#define TARN_LOGGING_FILTER_HPP_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logging/log.hpp"

namespace tarn::logging {

// Immutable after construction; safe to read from any thread.
class Filter {
 public:
  // Admits nothing.
  Filter() = default;
  // Admits `level` and everything more severe, for every target.
  static Filter at(Level level);

  [[nodiscard]] bool admits(Level level, std::string_view target) const noexcept;
  // The most verbose level any directive admits; nullopt when none admits anything.
  [[nodiscard]] std::optional<Level> max_level() const noexcept;

 private:
  struct Directive {
    std::string target;          // empty: every target
    std::optional<Level> level;  // nullopt: off
  };
  std::vector<Directive> directives_;
};

}  // namespace tarn::logging

#endif  // TARN_LOGGING_FILTER_HPP_
