#include "logging/line_queue.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace tarn::logging {
namespace {

using Lines = std::vector<std::string>;

TEST(LineQueue, FullQueueDropsNewestWithoutWaiting) {
  LineQueue queue(3);
  EXPECT_TRUE(queue.try_push("a"));
  EXPECT_TRUE(queue.try_push("b"));
  EXPECT_TRUE(queue.try_push("c"));
  EXPECT_FALSE(queue.try_push("d"));
  EXPECT_FALSE(queue.try_push("e"));

  Lines lines{"left over"};
  ASSERT_TRUE(queue.take_all(lines));
  EXPECT_EQ(lines, (Lines{"a", "b", "c"}));
  EXPECT_TRUE(queue.try_push("f"));  // taking made room
}

TEST(LineQueue, CloseRefusesNewLinesButHandsOutWaitingOnes) {
  LineQueue queue(3);
  EXPECT_TRUE(queue.try_push("a"));
  EXPECT_TRUE(queue.try_push("b"));
  EXPECT_TRUE(queue.try_push("c"));
  queue.close();  // needs no room, though the queue is full
  EXPECT_FALSE(queue.try_push("d"));

  Lines lines;
  ASSERT_TRUE(queue.take_all(lines));
  EXPECT_EQ(lines, (Lines{"a", "b", "c"}));
  EXPECT_FALSE(queue.take_all(lines));
  EXPECT_TRUE(lines.empty());
}

TEST(LineQueue, WaitingTakerGetsEveryLineOfEveryThreadInOrder) {
  constexpr std::size_t kThreads = 4;
  constexpr int kLinesEach = 5000;
  LineQueue queue(kThreads * kLinesEach);

  std::vector<std::vector<int>> seen(kThreads);
  std::jthread taker([&] {
    Lines lines;
    while (queue.take_all(lines)) {
      for (const std::string& line : lines) {
        const auto colon = line.find(':');
        seen[std::stoul(line.substr(0, colon))].push_back(std::stoi(line.substr(colon + 1)));
      }
    }
  });
  {
    std::vector<std::jthread> producers;
    for (std::size_t t = 0; t < kThreads; ++t) {
      producers.emplace_back([&queue, t] {
        for (int i = 0; i < kLinesEach; ++i)
          EXPECT_TRUE(queue.try_push(std::to_string(t) + ":" + std::to_string(i)));
      });
    }
  }
  queue.close();
  taker.join();

  for (std::size_t t = 0; t < kThreads; ++t) {
    std::vector<int> expected(kLinesEach);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(seen[t], expected) << "thread " << t;
  }
}

}  // namespace
}  // namespace tarn::logging
