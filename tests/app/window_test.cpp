// The real window around a LauncherApp: it opens, draws, wakes for the worker's messages and
// closes on Close. With TARN_SCREENSHOT_DIR set, it also writes what it drew as PNG files.
#include "app/window.hpp"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_fixture.hpp"
#include "worker/ui_sender.hpp"

namespace tarn::app {
namespace {

using Msg = worker::UiMessage;
using worker::Job;

TEST(LauncherWindow, WakesForEveryMessageOfTheWorkerAndClosesOnClose) {
  auto [job_tx, job_rx] = worker::channel<Job>();
  auto [ui_tx, ui_rx] = worker::channel<Msg>();
  std::optional<std::jthread> worker;
  auto run = run_window([&](RepaintRequest repaint) -> std::expected<LauncherApp, std::error_code> {
    worker.emplace([ui = worker::UiSender{std::move(ui_tx), std::move(repaint)}] {
      ui.send(Msg{Msg::Busy{true}});
      ui.send(Msg{Msg::Status{"Checking for game updates..."}});
      ui.send(Msg{Msg::Progress{"Downloading file 1 of 3", 300, 1000}});
      ui.send(Msg{Msg::Refreshed{test::manifest("b-2", "2.0", "Notes."), "b-1", false}});
      ui.send(Msg{Msg::JobDone{}});
      ui.send(Msg{Msg::Busy{false}});
      // Only this message's repaint can end the run.
      ui.send(Msg{Msg::Close{}});
    });
    return LauncherApp(std::move(job_tx), std::move(ui_rx), std::nullopt);
  });
  ASSERT_TRUE(run.has_value()) << run.error().text;
  worker.reset();
  EXPECT_FALSE(job_rx.try_receive());  // the window asked for nothing by itself
}

// Writes the last frame shown to `path`. Read before this frame draws: Mesa's software renderer
// keeps it in the back buffer after the swap (its front buffer reads back black).
void screenshot(const std::filesystem::path& path) {
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const int width = viewport[2];
  const int height = viewport[3];
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  stbi_flip_vertically_on_write(1);
  stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3);
}

// Draws `app` as set up by `prepare` for a few frames and, when asked to, keeps a picture.
void draw_state(const std::string& name, void (*prepare)(test::AppFixture&), bool open_menu = false) {
  test::AppFixture f;
  prepare(f);
  int frames = 0;
  auto run = run_shell({}, [&](RepaintRequest) -> std::expected<FrameFunction, std::error_code> {
    return [&](Frame& frame) {
      // The panels settle their layout in the first frames; the third shows the second's picture.
      if (++frames == 3) {
        if (const char* dir = std::getenv("TARN_SCREENSHOT_DIR")) {
          screenshot(std::filesystem::path(dir) / (name + ".png"));
        }
        frame.close();
      }
      if (open_menu && frames == 1) ImGui::OpenPopup("settings");
      f.app.update(frame);
    };
  });
  ASSERT_TRUE(run.has_value()) << run.error().text;
  EXPECT_EQ(frames, 3);
}

TEST(LauncherWindow, DrawsEveryPanelInItsBusiestState) {
  draw_state("busy", [](test::AppFixture& f) {
    f.app.manifest =
        test::manifest("b-2024.06.1", "2.3.0",
                       "Harbour district rebuilt.\n\n- New fishing boats\n- Fixed the bridge at night\n"
                       "- Greek: \u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1, Cyrillic: "
                       "\u041f\u0440\u0438\u0432\u0435\u0442, %s %n stay as they are");
    f.app.installed = "b-2024.05.3";
    f.app.update_available = true;
    f.app.launcher_update = "0.2.0-1a2b3c4d";
    f.app.progress = Msg::Progress{"Downloading file 12 of 40", 1'073'741'823, 2'147'483'648};
    f.app.status = "Installing version 2.3.0...";
    f.app.busy = true;
  });
}

TEST(LauncherWindow, DrawsTheFirstStartAndTheRetryState) {
  draw_state("starting", [](test::AppFixture&) {});
  draw_state("retry", [](test::AppFixture& f) {
    f.app.error = "Cannot reach the server. Check your internet connection and try again.";
    f.app.maintenance = true;
  });
  draw_state("play", [](test::AppFixture& f) {
    f.app.manifest = test::manifest("b-7", "1.7", "   \n");
    f.app.installed = "b-7";
    f.app.current = true;
    f.app.status = "Ready to play.";
  });
  draw_state(
      "menu",
      [](test::AppFixture& f) {
        f.app.manifest = test::manifest("b-7", "1.7");
        f.app.installed = "b-7";
        f.app.current = true;
      },
      /*open_menu=*/true);
}

}  // namespace
}  // namespace tarn::app
