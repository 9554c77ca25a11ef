/*
 * Tests the process-wide logging front end. install sets the current sink and filter, the
 * TARN_LOG_* macros check that filter before a record is built, Capture gathers records for
 * assertions, and sinks can be swapped while other threads keep logging. Installed ties a sink's
 * installation to a scope and calls uninstall when the scope ends.
 */
#include "logging/log.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "logging/capture.hpp"
#include "logging/filter.hpp"
#include "logging/sink.hpp"

namespace tarn::logging {
namespace {

// Keeps the messages it receives.
class MessageSink final : public Sink {
 public:
  // This may be called from several logging threads at once, so messages_ is locked. count_ is
  // atomic so that the install test can poll it without taking the lock.
  void consume(const Record& record) noexcept override {
    std::lock_guard lock(mutex_);
    messages_.emplace_back(record.message);
    count_.fetch_add(1);
  }
  std::size_t count() const { return count_.load(); }
  std::vector<std::string> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
  std::atomic<std::size_t> count_{0};
};

struct Installed {
  // uninstall runs in the destructor, so the filter installed here does not outlive the test's
  // sink.
  explicit Installed(Sink& s, Filter f) : sink(s) { install(&sink, std::move(f)); }
  ~Installed() { uninstall(sink); }
  Sink& sink;
};

TEST(LogRecord, FieldsOfRejectedRecordsAreNeverEvaluated) {
  MessageSink sink;
  // The default level is info and tarn_launcher::fetch is switched off. The debug record therefore
  // fails on its level and the error record fails on its target.
  Installed installed(sink, *Filter::parse("info,tarn_launcher::fetch=off"));
  int evaluated = 0;
  const auto costly = [&] {
    ++evaluated;
    return std::string("value");
  };

  TARN_LOG_DEBUG("tarn_launcher::worker", "too verbose", display("v", costly()));
  TARN_LOG_ERROR("tarn_launcher::fetch", "switched off", display("v", costly()));
  // Zero shows that the macros consult the filter before they evaluate any field argument.
  EXPECT_EQ(evaluated, 0);

  TARN_LOG_INFO("tarn_launcher::worker", "passes", display("v", costly()));
  EXPECT_EQ(evaluated, 1);
  EXPECT_EQ(sink.messages(), std::vector<std::string>{"passes"});
}

TEST(LogRecord, NothingIsWrittenWithoutOutput) {
  // With a null sink even the widest filter enables nothing, so the macro below has no output to
  // reach.
  install(nullptr, Filter::at(Level::kTrace));
  EXPECT_FALSE(enabled(Level::kError, "tarn_launcher"));
  TARN_LOG_ERROR("tarn_launcher", "goes nowhere");  // must not crash
}

TEST(Capture, KeepsRecordsWithFieldsAsWritten) {
  // The capture also keeps the trace record, which is why records() holds two.
  Capture capture;
  const std::string version = "1.0.0-0123abcd";
  TARN_LOG_INFO("tarn_launcher::worker", "launcher update confirmed", text("version", version),
                display("path", "C:\\x"), number("attempt", 3u));
  TARN_LOG_TRACE("tarn_launcher::events", "ping");

  const auto confirmed = capture.with_message("launcher update confirmed");
  ASSERT_EQ(confirmed.size(), 1u);
  EXPECT_EQ(confirmed[0].level, Level::kInfo);
  EXPECT_EQ(confirmed[0].target, "tarn_launcher::worker");
  // field returns the formatted value: text comes back quoted, display and number come back bare,
  // and an absent key gives nullopt.
  EXPECT_EQ(confirmed[0].field("version"), "\"1.0.0-0123abcd\"");
  EXPECT_EQ(confirmed[0].field("path"), "C:\\x");
  EXPECT_EQ(confirmed[0].field("attempt"), "3");
  EXPECT_EQ(confirmed[0].field("missing"), std::nullopt);
  EXPECT_EQ(capture.records().size(), 2u);
}

// Outputs come and go (a guard released, a test's capture ending) while other threads log: a
// replaced sink may be destroyed as soon as install() returns, so no record may still be inside.
TEST(Install, ReplacedSinkCanBeDestroyedWhileOthersLog) {
  std::atomic<bool> stop{false};
  std::vector<std::jthread> loggers;
  for (int t = 0; t < 4; ++t) {
    loggers.emplace_back([&stop] {
      while (!stop.load()) TARN_LOG_INFO("tarn_launcher::worker", "busy", number("n", 1));
    });
  }
  for (int round = 0; round < 200; ++round) {
    auto sink = std::make_unique<MessageSink>();
    // Once a later install returns, no thread may still be inside the old sink's consume, so the
    // count read right after it must not grow.
    install(sink.get(), Filter::at(Level::kInfo));
    while (sink->count() == 0) std::this_thread::yield();  // records are flowing into it
    install(nullptr, Filter{});
    const std::size_t received = sink->count();
    // Gives the logging threads a chance to run, so that a record still in flight would show up in
    // the count.
    std::this_thread::yield();
    EXPECT_EQ(sink->count(), received) << "a record arrived after the sink was replaced";
    sink.reset();  // the sanitizer catches a record still inside it
  }
  stop = true;
  loggers.clear();
}

}  // namespace
}  // namespace tarn::logging
