// The seam between making a record and writing it: the process-wide output and filter.
#ifndef TARN_LOGGING_SINK_HPP_
#define TARN_LOGGING_SINK_HPP_

#include <chrono>
#include <span>
#include <string_view>

#include "logging/filter.hpp"
#include "logging/log.hpp"

namespace tarn::logging {

// A record as the output sees it; everything is borrowed for the duration of `consume`.
struct Record {
  std::chrono::system_clock::time_point time;
  Level level;
  std::string_view target;
  std::string_view message;
  std::span<const Field> fields;
};

// Receives every record that passed the filter. Called on the thread that made the record, from
// several threads at once: implementations synchronise themselves and must not block on I/O.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void consume(const Record& record) noexcept = 0;
};

// Installs `sink` (nullptr drops every record) with `filter` as the process-wide output, in
// place of the one before. When it returns, no thread is inside the replaced sink any longer, so
// that one may be destroyed. Meant for start-up and tests.
void install(Sink* sink, Filter filter);

// Replaces `sink` by no output if it is the installed one; as install(), it returns once no
// thread is inside it.
void uninstall(const Sink& sink);

}  // namespace tarn::logging

#endif  // TARN_LOGGING_SINK_HPP_
