#include "app/shell.hpp"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <thread>

namespace tarn::app {
namespace {

using namespace std::chrono_literals;
using Created = std::expected<FrameFunction, std::error_code>;

TEST(Shell, DrawsUntilAFrameClosesTheWindow) {
  int frames = 0;
  auto run = run_shell({}, [&](RepaintRequest) -> Created {
    return [&](Frame& frame) {
      ImGui::TextUnformatted("frame");
      // Without input the window sleeps; the timed repaint is what brings the later frames.
      frame.repaint_after(5ms);
      if (++frames == 7) frame.close();
    };
  });
  ASSERT_TRUE(run.has_value()) << run.error().text;
  // The closing frame is the last one: no further frame of its wake-up is drawn.
  EXPECT_EQ(frames, 7);
}

TEST(Shell, ARepaintRequestFromAnotherThreadWakesTheWindow) {
  int frames = 0;
  auto run = run_shell({}, [&](RepaintRequest repaint) -> Created {
    return [&frames, repaint](Frame& frame) {
      // Nothing else wakes the window: every frame after the first wake-up comes from a request.
      std::jthread([repaint] { repaint(); }).join();
      if (++frames == 10) frame.close();
    };
  });
  ASSERT_TRUE(run.has_value()) << run.error().text;
  EXPECT_EQ(frames, 10);
}

std::atomic<int> late_errors{0};

TEST(Shell, ARepaintRequestAfterTheWindowHasGoneDoesNothing) {
  RepaintRequest kept;
  auto run = run_shell({}, [&](RepaintRequest repaint) -> Created {
    kept = repaint;
    return [](Frame& frame) { frame.close(); };
  });
  ASSERT_TRUE(run.has_value()) << run.error().text;

  // An unguarded request would reach a terminated GLFW, which reports GLFW_NOT_INITIALIZED.
  glfwSetErrorCallback([](int, const char*) { ++late_errors; });
  std::jthread([&] { kept(); }).join();
  kept();
  EXPECT_EQ(late_errors.load(), 0);
}

TEST(Shell, AFailingCreatorEndsTheRunWithItsError) {
  bool drawn = false;
  auto run = run_shell({}, [&](RepaintRequest) -> Created {
    return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error().text, std::make_error_code(std::errc::resource_unavailable_try_again).message());
  EXPECT_FALSE(drawn);
}

}  // namespace
}  // namespace tarn::app
