/*
 * Checks UiSender: a copy used on another thread delivers into the same channel as the original,
 * in send order, and each delivered message runs the repaint callback once.
 */
#include "worker/ui_sender.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace tarn::worker {
namespace {

TEST(UiSender, EveryDeliveredMessageAsksForARepaintAndADroppedOneDoesNot) {
  auto [tx, rx] = channel<UiMessage>();
  auto repaints = std::make_shared<std::atomic<int>>(0);
  const UiSender ui{.tx = std::move(tx), .repaint = [repaints] { ++*repaints; }};

  const UiSender copy = ui;
  std::thread([copy] { copy.send(UiMessage{UiMessage::Status{"from another thread"}}); }).join();
  ui.send(UiMessage{UiMessage::JobDone{}});
  EXPECT_EQ(*repaints, 2);
  EXPECT_EQ(rx.try_receive(), (UiMessage{UiMessage::Status{"from another thread"}}));
  EXPECT_EQ(rx.try_receive(), (UiMessage{UiMessage::JobDone{}}));

  { auto window_gone = std::move(rx); }
  // The receiver was destroyed in the block above, so this message is not delivered and the
  // counter stays at 2.
  ui.send(UiMessage{UiMessage::Busy{false}});
  EXPECT_EQ(*repaints, 2);
}

}  // namespace
}  // namespace tarn::worker
