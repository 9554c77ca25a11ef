// A sink that keeps every record, for tests that assert what a component logged.
#ifndef TARN_LOGGING_CAPTURE_HPP_
#define TARN_LOGGING_CAPTURE_HPP_

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "logging/log.hpp"
#include "logging/sink.hpp"

namespace tarn::logging {

struct CapturedRecord {
  Level level;
  std::string target;
  std::string message;
  // Name and value as the log line writes it (text values quoted and escaped).
  std::vector<std::pair<std::string, std::string>> fields;

  // The written value of the named field, if the record has it.
  [[nodiscard]] std::optional<std::string> field(std::string_view name) const;
};

// While alive, the process-wide output: admits every level of every target and keeps the
// records. Thread-safe. Restores "no output" when destroyed; one at a time.
class Capture final : public Sink {
 public:
  Capture();
  ~Capture() override;
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  void consume(const Record& record) noexcept override;

  [[nodiscard]] std::vector<CapturedRecord> records() const;
  // Records with this message, in the order they were made.
  [[nodiscard]] std::vector<CapturedRecord> with_message(std::string_view message) const;

 private:
  mutable std::mutex mutex_;
  std::vector<CapturedRecord> records_;  // guarded by mutex_
};

}  // namespace tarn::logging

#endif  // TARN_LOGGING_CAPTURE_HPP_
