#include "app/shell.hpp"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <expected>
#include <thread>
#include <vector>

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

// Pixels of the last frame shown that are brighter than the window's dark background. Read before
// the next frame draws: Mesa's software renderer keeps the frame in the back buffer after the swap.
int bright_pixels() {
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(viewport[2]) * static_cast<std::size_t>(viewport[3]));
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, viewport[2], viewport[3], GL_RED, GL_UNSIGNED_BYTE, pixels.data());
  return static_cast<int>(std::ranges::count_if(pixels, [](unsigned char red) { return red > 160; }));
}

TEST(Shell, DrawsTextFromTheFontTextureOnceTheAtlasPixelsAreGone) {
  int frames = 0;
  int bright = 0;
  bool pixels_kept = true;
  auto run = run_shell({}, [&](RepaintRequest) -> Created {
    return [&](Frame& frame) {
      if (++frames == 3) {
        bright = bright_pixels();
        const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        pixels_kept = atlas.TexPixelsAlpha8 != nullptr || atlas.TexPixelsRGBA32 != nullptr;
        frame.close();
      }
      ImGui::TextUnformatted("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM");
      frame.repaint_after(5ms);
    };
  });
  ASSERT_TRUE(run.has_value()) << run.error().text;
  EXPECT_FALSE(pixels_kept);
  // A row of capitals in the light text colour covers far more than a few stray pixels.
  EXPECT_GT(bright, 200);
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
