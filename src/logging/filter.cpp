/*
 * Parses TARN_LOG directives into a Filter and decides whether a record passes. parse() splits on
 * commas, trims each piece and hands a level, or a target and a level, to set(). set() keeps the
 * directives ordered longest target first, each target once, and admits() takes the first prefix
 * match. from_env() and from_env_value() fall back to info when the value is unset, not UTF-8 or
 * unreadable.
 */
#include "logging/filter.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/environment.hpp"
#include "proto/text.hpp"

namespace tarn::logging {
namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  // A string of blanks only becomes empty, which parse() skips as an empty directive.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // Folds ASCII letters only; other bytes must match exactly, and ranges::equal also requires
    // equal lengths.
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// The level a name stands for: nullopt inside for "off", nothing at all for an unknown word.
std::optional<std::optional<Level>> parse_level(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::optional<Level>>, 6> kNames{{
      {"off", std::nullopt},
      {"error", Level::kError},
      {"warn", Level::kWarn},
      {"info", Level::kInfo},
      {"debug", Level::kDebug},
      {"trace", Level::kTrace},
  }};
  for (const auto& [word, level] : kNames) {
    // A match on "off" returns an engaged outer optional holding nullopt, which set() stores as an
    // off directive.
    if (equals_ignoring_case(name, word)) return level;
  }
  return std::nullopt;
}

bool is_target(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '-' || c == '.';
  });
}

}  // namespace

Filter Filter::at(Level level) {
  Filter f;
  f.set({}, level);
  return f;
}

std::optional<Filter> Filter::parse(std::string_view text) {
  Filter f;
  while (true) {
    const auto comma = text.find(',');
    // With no comma left, substr takes the rest: "info, tarn=debug" yields "info", then
    // "tarn=debug".
    const std::string_view directive = trim(text.substr(0, comma));
    if (!directive.empty()) {
      const auto equals = directive.find('=');
      if (equals == std::string_view::npos) {
        const auto level = parse_level(directive);
        if (!level) return std::nullopt;
        f.set({}, *level);
      } else {
        const std::string_view target = trim(directive.substr(0, equals));
        const auto level = parse_level(trim(directive.substr(equals + 1)));
        // "=debug" has an empty target, which is_target rejects, so the whole text fails to parse.
        if (!is_target(target) || !level) return std::nullopt;
        f.set(std::string(target), *level);
      }
    }
    if (comma == std::string_view::npos) return f;
    text.remove_prefix(comma + 1);
  }
}

Filter Filter::from_env_value(const char* value) {
  if (value != nullptr && launcher_proto::valid_utf8(value)) {
    // An empty value parses to a Filter with no directives, which is returned as is and admits
    // nothing.
    if (auto parsed = parse(value)) return *std::move(parsed);
  }
  return at(Level::kInfo);
}

Filter Filter::from_env() {
  const auto value = platform::environment_text(kFilterVariable);
  if (!value) return at(Level::kInfo);  // unset or not text
  return from_env_value(value->c_str());
}

void Filter::set(std::string target, std::optional<Level> level) {
  // A repeated target only replaces the level, so the later directive holds and the order stays
  // intact.
  auto same = std::ranges::find(directives_, target, &Directive::target);
  if (same != directives_.end()) {
    same->level = level;
    return;
  }
  // Kept longest first so that the first match is the most specific one.
  auto after =
      std::ranges::find_if(directives_, [&](const Directive& d) { return d.target.size() < target.size(); });
  directives_.insert(after, Directive{.target = std::move(target), .level = level});
}

bool Filter::admits(Level level, std::string_view target) const noexcept {
  for (const Directive& d : directives_) {
    // With "tarn_launcher::work"=debug ahead of ""=info, a debug record for
    // "tarn_launcher::worker" matches the first and passes. An off directive rejects every level,
    // and no match at all rejects.
    if (target.starts_with(d.target)) return d.level.has_value() && level <= *d.level;
  }
  return false;
}

std::optional<Level> Filter::max_level() const noexcept {
  std::optional<Level> max;
  for (const Directive& d : directives_) {
    // Higher Level values are more verbose, so the largest one admitted wins.
    if (d.level && (!max || *d.level > *max)) max = d.level;
  }
  return max;
}

}  // namespace tarn::logging
