/*
 * Tests LineQueue, a bounded queue of text lines passed from logging threads to a single taker.
 * try_push never waits and refuses a line once the queue is full or closed. take_all hands out
 * every waiting line at once, and it returns false only when the queue is closed and empty. The
 * capacity counts lines, not bytes, since "bb\n" takes one place just like "a\n".
 */
#include "logging/line_queue.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tarn::logging {
namespace {

TEST(LineQueue, FullQueueDropsNewestWithoutWaiting) {
  LineQueue queue(3);
  EXPECT_TRUE(queue.try_push("a\n"));
  EXPECT_TRUE(queue.try_push("bb\n"));
  EXPECT_TRUE(queue.try_push("c\n"));
  EXPECT_FALSE(queue.try_push("d\n"));
  EXPECT_FALSE(queue.try_push("e\n"));

  // The leftover text does not survive: take_all replaces the string's contents rather than
  // appending to them.
  std::string lines = "left over\n";
  ASSERT_TRUE(queue.take_all(lines));
  EXPECT_EQ(lines, "a\nbb\nc\n");
  EXPECT_TRUE(queue.try_push("f\n"));  // taking made room
  ASSERT_TRUE(queue.take_all(lines));
  EXPECT_EQ(lines, "f\n");
}

TEST(LineQueue, CloseRefusesNewLinesButHandsOutWaitingOnes) {
  LineQueue queue(3);
  EXPECT_TRUE(queue.try_push("a\n"));
  EXPECT_TRUE(queue.try_push("b\n"));
  EXPECT_TRUE(queue.try_push("c\n"));
  queue.close();  // needs no room, though the queue is full
  EXPECT_FALSE(queue.try_push("d\n"));

  std::string lines;
  ASSERT_TRUE(queue.take_all(lines));
  EXPECT_EQ(lines, "a\nb\nc\n");
  EXPECT_FALSE(queue.take_all(lines));
  EXPECT_EQ(lines, "");
}

TEST(LineQueue, WaitingTakerGetsEveryLineOfEveryThreadInOrder) {
  constexpr std::size_t kThreads = 4;
  constexpr int kLinesEach = 5000;
  // The capacity equals the total number of lines, so no push is ever refused and every line can
  // be expected.
  LineQueue queue(kThreads * kLinesEach);

  std::vector<std::vector<int>> seen(kThreads);
  std::jthread taker([&] {
    std::string lines;
    // take_all waits until lines arrive or the queue closes, so the loop ends only after the last
    // batch has been read.
    while (queue.take_all(lines)) {
      std::istringstream in(lines);
      for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        seen[std::stoul(line.substr(0, colon))].push_back(std::stoi(line.substr(colon + 1)));
      }
    }
  });
  {
    // Leaving this scope joins every producer through the jthread destructors, so close cannot
    // come before a late push.
    std::vector<std::jthread> producers;
    for (std::size_t t = 0; t < kThreads; ++t) {
      producers.emplace_back([&queue, t] {
        for (int i = 0; i < kLinesEach; ++i) {
          EXPECT_TRUE(queue.try_push(std::to_string(t) + ":" + std::to_string(i) + "\n"));
        }
      });
    }
  }
  queue.close();
  taker.join();

  std::vector<int> expected(kLinesEach);
  std::iota(expected.begin(), expected.end(), 0);
  for (std::size_t t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], expected) << "thread " << t;
}

}  // namespace
}  // namespace tarn::logging
