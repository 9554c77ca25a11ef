#include "logging/log.hpp"

#include <atomic>
#include <chrono>
#include <memory>

#include "logging/sink.hpp"

namespace tarn::logging {
namespace {

struct Output {
  Sink* sink;
  Filter filter;
};

// Replaced whole by install(); the old one is kept alive so that a record in flight on another
// thread never reads a freed filter.
std::atomic<const Output*> g_output{nullptr};
std::atomic<int> g_max_level{0};

}  // namespace

Field text(std::string_view name, std::string_view value) {
  return Field{.name = name, .kind = Field::Kind::kText, .borrowed = value};
}

Field display(std::string_view name, std::string_view value) {
  return Field{.name = name, .kind = Field::Kind::kDisplay, .borrowed = value};
}

Field display(std::string_view name, const std::filesystem::path& value) {
  return Field{.name = name, .kind = Field::Kind::kDisplay, .owned = value.string(), .owns = true};
}

Field debug(std::string_view name, std::string_view value) {
  return Field{.name = name, .kind = Field::Kind::kDebug, .borrowed = value};
}

Field flag(std::string_view name, bool value) {
  return Field{.name = name, .kind = Field::Kind::kBool, .bool_value = value};
}

bool enabled(Level level, std::string_view target) noexcept {
  if (static_cast<int>(level) > g_max_level.load(std::memory_order_relaxed)) return false;
  const Output* out = g_output.load(std::memory_order_acquire);
  return out != nullptr && out->sink != nullptr && out->filter.admits(level, target);
}

void emit(Level level, std::string_view target, std::string_view message,
          std::initializer_list<Field> fields) noexcept {
  const Output* out = g_output.load(std::memory_order_acquire);
  if (out == nullptr || out->sink == nullptr) return;
  out->sink->consume(Record{.time = std::chrono::system_clock::now(),
                            .level = level,
                            .target = target,
                            .message = message,
                            .fields = std::span<const Field>(fields.begin(), fields.size())});
}

void install(Sink* sink, Filter filter) {
  auto max = filter.max_level();
  // Installed outputs are few (start-up, tests) and tiny; leaking them keeps enabled() lock-free.
  auto* output = new Output{sink, std::move(filter)};
  g_max_level.store(0, std::memory_order_relaxed);
  g_output.store(output, std::memory_order_release);
  g_max_level.store(max ? static_cast<int>(*max) : 0, std::memory_order_relaxed);
}

}  // namespace tarn::logging
