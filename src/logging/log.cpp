#include "logging/log.hpp"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "logging/sink.hpp"
#include "platform/path_text.hpp"

namespace tarn::logging {
namespace {

struct Output {
  Output(Sink* s, Filter f) : sink(s), filter(std::move(f)) {}

  Sink* const sink;
  const Filter filter;
  // Records being handed to `sink` right now; install() waits for them before it returns.
  std::atomic<std::uint32_t> users{0};
};

// Every output ever installed. They are never freed, because a thread may load one just as it is
// replaced and still touch its counter; installs are rare (start-up and tests) and outputs small.
std::deque<Output>& all_outputs() {
  static auto* outputs = new std::deque<Output>;
  return *outputs;
}

std::mutex g_install_mutex;
std::atomic<Output*> g_output{nullptr};
// The most verbose level the current filter admits (0: none): a rejected record stops here.
std::atomic<int> g_max_level{0};

void install_locked(Sink* sink, Filter filter) {
  const auto max = filter.max_level();
  Output* fresh = &all_outputs().emplace_back(sink, std::move(filter));
  Output* old = g_output.exchange(fresh);
  g_max_level.store(max ? static_cast<int>(*max) : 0, std::memory_order_relaxed);
  // Once this returns, the old sink may be destroyed: wait for records still inside it. A record
  // that raced with the exchange sees it when it re-checks and leaves the old output alone.
  if (old != nullptr) {
    while (old->users.load() != 0) std::this_thread::yield();
  }
}

}  // namespace

Field text(std::string_view name, std::string_view value) {
  return Field{.name = name, .kind = Field::Kind::kText, .borrowed = value};
}

Field display(std::string_view name, std::string_view value) {
  return Field{.name = name, .kind = Field::Kind::kDisplay, .borrowed = value};
}

Field display(std::string_view name, const std::string& value) {
  return display(name, std::string_view(value));
}

Field display(std::string_view name, const char* value) {
  return display(name, std::string_view(value));
}

Field display(std::string_view name, const std::filesystem::path& value) {
  return Field{
      .name = name, .kind = Field::Kind::kDisplay, .owned = platform::path_to_utf8(value), .owns = true};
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
  const Record record{.time = std::chrono::system_clock::now(),
                      .level = level,
                      .target = target,
                      .message = message,
                      .fields = std::span<const Field>(fields.begin(), fields.size())};
  while (true) {
    Output* out = g_output.load();
    if (out == nullptr || out->sink == nullptr) return;
    out->users.fetch_add(1);
    if (g_output.load() == out) {
      out->sink->consume(record);
      out->users.fetch_sub(1, std::memory_order_release);
      return;
    }
    // Replaced meanwhile: the installer may not wait for us, so use the new output instead.
    out->users.fetch_sub(1, std::memory_order_release);
  }
}

void install(Sink* sink, Filter filter) {
  std::lock_guard lock(g_install_mutex);
  install_locked(sink, std::move(filter));
}

void uninstall(const Sink& sink) {
  std::lock_guard lock(g_install_mutex);
  const Output* out = g_output.load();
  if (out != nullptr && out->sink == &sink) install_locked(nullptr, Filter{});
}

}  // namespace tarn::logging
