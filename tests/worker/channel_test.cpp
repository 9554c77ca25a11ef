#include "worker/channel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarn::worker {
namespace {

TEST(Channel, ValuesArriveInOrderAndOutliveTheirSenders) {
  auto [tx, rx] = channel<std::string>();
  EXPECT_EQ(rx.try_receive(), std::nullopt);
  ASSERT_TRUE(tx.send("one"));
  ASSERT_TRUE(tx.send("two"));
  { auto gone = std::move(tx); }  // the last sender leaves with two values queued

  EXPECT_EQ(rx.receive(), "one");
  EXPECT_EQ(rx.try_receive(), "two");
  EXPECT_EQ(rx.receive(), std::nullopt);
  EXPECT_EQ(rx.try_receive(), std::nullopt);
}

TEST(Channel, TheEndComesWithTheLastOfAllSenderCopies) {
  auto [tx, rx] = channel<int>();
  std::optional<Sender<int>> copy(tx);
  Sender<int> assigned = *copy;
  assigned = tx;  // a copy-assigned handle counts once, like any other copy
  { auto gone = std::move(tx); }
  { auto gone = std::move(assigned); }

  ASSERT_TRUE(copy->send(7));
  EXPECT_EQ(rx.receive(), 7);
  copy.reset();
  EXPECT_EQ(rx.receive(), std::nullopt);
}

// The receiver blocks on its own thread while senders on two other threads send and leave.
TEST(Channel, ABlockedReceiverTakesEveryValueThenSeesTheEnd) {
  auto [tx, rx] = channel<int>();
  std::vector<int> received;
  std::thread receiver([&received, rx = std::move(rx)]() mutable {
    while (auto value = rx.receive()) received.push_back(*value);
  });
  auto send_range = [](Sender<int> sender, int from) {
    for (int i = from; i < from + 1000; ++i) ASSERT_TRUE(sender.send(i));
  };
  std::thread first(send_range, tx, 0);
  std::thread second(send_range, std::move(tx), 1000);
  first.join();
  second.join();
  receiver.join();  // returns only because every sender is gone

  ASSERT_EQ(received.size(), 2000U);
  std::vector<int> from_first;
  std::vector<int> from_second;
  for (int value : received) (value < 1000 ? from_first : from_second).push_back(value);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(from_first[static_cast<std::size_t>(i)], i);
    ASSERT_EQ(from_second[static_cast<std::size_t>(i)], 1000 + i);
  }
}

TEST(Channel, SendsFailOnceTheReceiverIsGoneAndQueuedValuesAreReleased) {
  auto [tx, rx] = channel<std::shared_ptr<int>>();
  auto value = std::make_shared<int>(1);
  ASSERT_TRUE(tx.send(value));
  EXPECT_EQ(value.use_count(), 2);

  std::thread([rx = std::move(rx)] {}).join();  // the receiver is dropped on another thread

  EXPECT_EQ(value.use_count(), 1);
  EXPECT_FALSE(tx.send(value));
  EXPECT_EQ(value.use_count(), 1);
}

TEST(Channel, MovedFromHandlesAreInert) {
  auto [tx, rx] = channel<int>();
  Sender<int> moved = std::move(tx);
  EXPECT_FALSE(tx.send(1));  // NOLINT(bugprone-use-after-move): the handle is empty by contract
  ASSERT_TRUE(moved.send(2));

  Receiver<int> taken = std::move(rx);
  EXPECT_EQ(rx.try_receive(), std::nullopt);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(rx.receive(), std::nullopt);      // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(taken.receive(), 2);
}

}  // namespace
}  // namespace tarn::worker
