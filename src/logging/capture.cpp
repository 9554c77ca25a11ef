/*
 * Collects records in memory for tests. Constructing a Capture installs it as the process-wide
 * output at trace level, consume() copies each record into owned strings, and the destructor
 * uninstalls it. Readers copy the list under the same mutex that consume() locks.
 */
#include "logging/capture.hpp"

#include "logging/format.hpp"

namespace tarn::logging {

std::optional<std::string> CapturedRecord::field(std::string_view name) const {
  for (const auto& [n, v] : fields) {
    if (n == name) return v;
  }
  return std::nullopt;
}

Capture::Capture() {
  install(this, Filter::at(Level::kTrace));
}

Capture::~Capture() {
  uninstall(*this);
}

void Capture::consume(const Record& record) noexcept {
  CapturedRecord r{.level = record.level,
                   .target = std::string(record.target),
                   .message = std::string(record.message),
                   .fields = {}};
  // Values are rendered by the log line's own formatter, so a text field keeps its quotes:
  // text("v", "1.2") is stored as "\"1.2\"".
  for (const Field& f : record.fields) {
    std::string value;
    append_value(value, f);
    r.fields.emplace_back(std::string(f.name), std::move(value));
  }
  // The lock covers only the push; the formatting above runs unlocked.
  std::lock_guard lock(mutex_);
  records_.push_back(std::move(r));
}

std::vector<CapturedRecord> Capture::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<CapturedRecord> Capture::with_message(std::string_view message) const {
  std::lock_guard lock(mutex_);
  std::vector<CapturedRecord> out;
  for (const auto& r : records_) {
    if (r.message == message) out.push_back(r);
  }
  return out;
}

}  // namespace tarn::logging
