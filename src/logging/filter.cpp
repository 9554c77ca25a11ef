#include "logging/filter.hpp"

namespace tarn::logging {

Filter Filter::at(Level level) {
  Filter f;
  f.directives_.push_back(Directive{.target = {}, .level = level});
  return f;
}

bool Filter::admits(Level level, std::string_view target) const noexcept {
  // The directive with the longest matching target prefix decides.
  const Directive* best = nullptr;
  for (const Directive& d : directives_) {
    if (!target.starts_with(d.target)) continue;
    if (best == nullptr || d.target.size() >= best->target.size()) best = &d;
  }
  return best != nullptr && best->level.has_value() && level <= *best->level;
}

std::optional<Level> Filter::max_level() const noexcept {
  std::optional<Level> max;
  for (const Directive& d : directives_) {
    if (d.level && (!max || *d.level > *max)) max = d.level;
  }
  return max;
}

}  // namespace tarn::logging
