/*
 * Checks ProgressReporter's throttle against a clock the test moves by hand: each case reports
 * chunks at set instants, then drains the channel and compares the running `done` of every
 * Progress message sent. The start itself sends nothing here, as the empty second case shows.
 */
#include "worker/progress.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarn::worker {
namespace {

using namespace std::chrono_literals;
using Instant = std::chrono::steady_clock::time_point;

// Worked case: chunks of 10 at 50 ms steps add up to 1010, 1020, 1030 and so on. Only 100 ms and
// 200 ms are at least 100 whole milliseconds past the last send (the start counts as one), so 1020
// and 1040 go out and 250 ms waits.
TEST(ProgressReporter, SendsAtMostOncePer100Milliseconds) {
  struct Chunk {
    std::chrono::microseconds at;  // the clock's reading when the chunk is reported
    std::uint64_t bytes;
  };
  const struct {
    const char* name;
    bool throttled;
    std::vector<Chunk> chunks;
    std::vector<std::uint64_t> sent;  // `done` of each Progress sent (base 1000)
  } cases[] = {
      {"chunks 50 ms apart: every second one",
       true,
       {{50ms, 10}, {100ms, 10}, {150ms, 10}, {200ms, 10}, {250ms, 10}},
       {1020, 1040}},
      {"all chunks within the first 100 ms: none", true, {{0ms, 1}, {10ms, 1}, {99999us, 1}}, {}},
      {"whole milliseconds only: 100 ms after the start sends, 199.999 ms does not",
       true,
       {{100ms, 5}, {199999us, 5}, {200ms, 5}},
       {1005, 1015}},
      {"a clock that reads earlier counts as no time", true, {{-5s, 1}, {99ms, 1}, {100ms, 1}}, {1003}},
      {"unthrottled: every chunk", false, {{0ms, 3}, {1ms, 4}, {-1ms, 5}}, {1003, 1007, 1012}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [tx, rx] = channel<UiMessage>();
    const Instant began{};
    // Shared so that the clock lambda given to start reads each instant the loop sets.
    auto now = std::make_shared<Instant>(began);
    auto reporter = ProgressReporter::start(UiSender{.tx = std::move(tx), .repaint = nullptr},
                                            "Checking files", 1000, 5000, [now] { return *now; });
    reporter.throttled = c.throttled;

    for (const Chunk& chunk : c.chunks) {
      *now = began + chunk.at;
      reporter.report(chunk.bytes);
    }

    std::vector<std::uint64_t> sent;
    while (auto message = rx.try_receive()) {
      const auto* progress = std::get_if<UiMessage::Progress>(&message->kind);
      ASSERT_NE(progress, nullptr) << message->debug();
      EXPECT_EQ(progress->label, "Checking files");
      EXPECT_EQ(progress->total, 5000U);
      sent.push_back(progress->done);
    }
    EXPECT_EQ(sent, c.sent);
  }
}

}  // namespace
}  // namespace tarn::worker
