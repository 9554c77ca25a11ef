// The panels' controls, driven through ImGui without a window: a headless context at the window's
// 520 x 460 size, the real fonts and theme, and a mouse set by hand.
#include "app/panels.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_fixture.hpp"
#include "app/theme.hpp"
#include "logging/capture.hpp"
#include "support/stand_in.hpp"
#include "support/temp_dir.hpp"

namespace tarn::app {
namespace {

using namespace std::chrono_literals;
using test::AppFixture;
using worker::Job;

// Where the 520 x 460 layout puts the controls (the end-to-end harness clicks the same spots).
const ImVec2 kMainButton{260, 415};
// The two menu items only exist after this settings button has been clicked open, so the menu
// tests click kSettings before kMenuRepair or kMenuCheck.
const ImVec2 kSettings{480, 28};
const ImVec2 kMenuRepair{390, 54};
const ImVec2 kMenuCheck{390, 75};
// With both banner lines shown.
const ImVec2 kUpdateLauncher{68, 112};
// The banner test sets both update_available and launcher_update to get this layout. Otherwise the
// buttons would sit elsewhere and the clicks would miss.
const ImVec2 kLater{155, 112};

// Owns one ImGui context for its lifetime, so each test case builds a fresh one and no hover,
// popup or item state carries over between cases. Copying is deleted because two copies would each
// destroy the same context.
class Headless {
 public:
  Headless() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // No ini file, so window state is neither read from nor written to disk between runs.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(520, 460);
    // A fixed time step keeps every frame's timing the same from run to run.
    io.DeltaTime = 1.0f / 60.0f;
    theme::apply_style(1.0f);
    theme::load_fonts(1.0f);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // The font atlas is built once here so NewFrame can run without any renderer backend. The
    // returned pixels are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  }
  ~Headless() { ImGui::DestroyContext(); }
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;

  // One frame of LauncherApp::update inside the shell's full-size window.
  Frame frame(LauncherApp& app, ImVec2 mouse = {-1, -1}, bool pressed = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse;
    io.MouseDown[0] = pressed;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    Frame frame;
    // A fixed, undecorated window keeps the controls at the coordinates above, with no title bar
    // shifting them down.
    ImGui::Begin("launcher", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    app.update(frame);
    ImGui::End();
    // Render closes the frame so the next NewFrame call is valid.
    ImGui::Render();
    return frame;
  }

  // A press and a release at `at`, with a frame before so the control is hovered first.
  void click(LauncherApp& app, ImVec2 at) {
    // ImGui counts a click only when the button is released over the item it was pressed on. The
    // press frame therefore follows a hover frame, and two release frames follow it so whatever
    // the click opened, such as the settings menu, is laid out before a further click.
    frame(app, at);
    frame(app, at, true);
    frame(app, at);
    frame(app, at);
  }
};

// One main-button scenario. prepare puts the app into a state that decides the button's label, and
// jobs lists what the worker must receive after the click; it is empty when the button is disabled
// or acts without a job.
struct ClickCase {
  const char* name;
  std::function<void(LauncherApp&)> prepare;
  std::vector<Job> jobs;
};

// An installed build equal to the manifest's and marked current, which makes the main button Play.
void prepare_current(LauncherApp& app) {
  app.manifest = test::manifest("b-1");
  app.installed = "b-1";
  app.current = true;
}

TEST(MainButtonClick, DoesWhatItsLabelSays) {
  const std::vector<ClickCase> cases = {
      {"Retry", [](LauncherApp& a) { a.error = "Cannot reach the server."; }, {Job{Job::Start{}}}},
      {"Install", [](LauncherApp& a) { a.manifest = test::manifest("b-1"); }, {Job{Job::Update{}}}},
      {"Update",
       [](LauncherApp& a) {
         a.manifest = test::manifest("b-2");
         a.installed = "b-1";
       },
       {Job{Job::Update{}}}},
      {"disabled Play while starting", [](LauncherApp&) {}, {}},
      {"disabled Update while busy",
       [](LauncherApp& a) {
         a.manifest = test::manifest("b-2");
         a.busy = true;
       },
       {}},
      {"Play sends nothing", prepare_current, {}},
  };
  // A fresh context and fixture per case, so no earlier click or sent job leaks into the next
  // case.
  for (const ClickCase& c : cases) {
    Headless ui;
    AppFixture f;
    c.prepare(f.app);
    const bool was_busy = f.app.busy;
    ui.frame(f.app);  // the bottom panel measures itself first
    ui.click(f.app, kMainButton);
    EXPECT_EQ(f.sent_jobs(), c.jobs) << c.name;
    // busy turns on exactly when a job was sent. A case that was already busy stays busy.
    EXPECT_EQ(f.app.busy, was_busy || !c.jobs.empty()) << c.name;
  }
}

TEST(MainButtonClick, PlayStartsTheGame) {
  test::TempDir dir;
  // The game executable lives under builds/b-1, matching the installed build that prepare_current
  // sets. TARN_TEST_RAN_FILE names the file that wait_for_run checks once the game has run.
  test::write_file(dir / "builds" / "b-1" / "game.exe", test::stand_in_bytes());
  const test::ScopedEnv record("TARN_TEST_RAN_FILE", test::utf8_text(dir / "ran").c_str());
  logging::Capture log;
  Headless ui;
  // The install paths point into the temporary folder so Play finds the game written above.
  AppFixture f(launcher_proto::InstallPaths{dir / "files", dir / "builds", dir / "current.txt"});
  prepare_current(f.app);
  ui.frame(f.app);
  ui.click(f.app, kMainButton);
  EXPECT_EQ(log.with_message("game started").size(), 1u);
  EXPECT_FALSE(f.app.error);
  EXPECT_TRUE(test::wait_for_run(dir / "ran")) << "the game never ran";
  // The test waits for the game process to end before the temporary folder goes away.
  EXPECT_TRUE(f.wait_for_game_end());
}

TEST(SettingsMenuClick, SendsRepairOrRefreshOnlyWhenEnabled) {
  struct Case {
    const char* name;
    bool installed;
    ImVec2 item;
    std::vector<Job> jobs;
  };
  const Case cases[] = {
      {"repair", true, kMenuRepair, {Job{Job::Repair{}}}},
      {"repair with nothing installed", false, kMenuRepair, {}},
      {"check for updates", false, kMenuCheck, {Job{Job::Refresh{}}}},
  };
  // Each case opens the menu with one click and picks an item with a second. Repair needs an
  // installed build. Check for updates sends Refresh with a manifest held even when nothing is
  // installed.
  for (const Case& c : cases) {
    Headless ui;
    AppFixture f;
    f.app.manifest = test::manifest("b-1");
    if (c.installed) f.app.installed = "b-1";
    ui.frame(f.app);
    ui.click(f.app, kSettings);
    ui.click(f.app, c.item);
    EXPECT_EQ(f.sent_jobs(), c.jobs) << c.name;
  }
}

// A start that failed before any manifest arrived may have opened no session, and a refresh does
// nothing without one: "Check for updates" then starts again, as "Retry" does, whichever way the
// start failed. Once a manifest is held it refreshes.
TEST(SettingsMenuClick, CheckForUpdatesStartsAgainWhileNoManifestIsHeld) {
  using Msg = worker::UiMessage;
  const Msg checking{Msg::Status{"Checking for launcher updates..."}};
  const struct {
    const char* name;
    std::vector<Msg> job;  // between the job's Busy(true) and JobDone
    Job sent;
  } cases[] = {
      {"service unreachable",
       {checking, Msg{Msg::Error{"Cannot reach the server. Check your internet connection and try again."}}},
       Job{Job::Start{}}},
      {"session refused",
       {checking, Msg{Msg::Error{"The server refused the request: No"}}},
       Job{Job::Start{}}},
      {"maintenance",
       {checking, Msg{Msg::Maintenance{true}},
        Msg{Msg::Error{"The servers are being updated. Try again in a few minutes."}}},
       Job{Job::Start{}}},
      {"no data folder", {checking, Msg{Msg::Error{"The data folder is not available."}}}, Job{Job::Start{}}},
      {"a manifest held, then a failed refresh",
       {checking, Msg{Msg::Status{"Checking for game updates..."}}, Msg{Msg::Status{"Ready to play."}},
        Msg{Msg::Refreshed{test::manifest("b-1"), "b-1", true}},
        Msg{Msg::Error{"Cannot reach the server. Check your internet connection and try again."}}},
       Job{Job::Refresh{}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Headless ui;
    AppFixture f;
    // The messages are queued in the order a worker job sends them: Busy(true), the job's own
    // messages, JobDone, then Busy(false). The single frame below takes them all in.
    ASSERT_TRUE(f.ui_tx.send(Msg{Msg::Busy{true}}));
    for (const Msg& message : c.job) ASSERT_TRUE(f.ui_tx.send(message));
    ASSERT_TRUE(f.ui_tx.send(Msg{Msg::JobDone{}}));
    ASSERT_TRUE(f.ui_tx.send(Msg{Msg::Busy{false}}));
    ui.frame(f.app);
    // Every case ends in an error, so the menu click starts from an error showing and must clear
    // it.
    ASSERT_TRUE(f.app.error);

    ui.click(f.app, kSettings);
    ui.click(f.app, kMenuCheck);

    // Only the last case, whose Refreshed message delivered a manifest before the failure, sends
    // Refresh. The other four send Start.
    EXPECT_EQ(f.sent_jobs(), std::vector<Job>{c.sent});
    EXPECT_FALSE(f.app.error);
    EXPECT_TRUE(f.app.busy);
  }
}

TEST(LauncherUpdateBanner, LaterDismissesAndUpdateSendsTheSelfUpdate) {
  struct Case {
    const char* name;
    bool busy;
    ImVec2 button;
    bool offer_stays;
    std::vector<Job> jobs;
  };
  // Later drops the offer even while busy. Update launcher is ignored while busy, so the offer
  // stays and nothing is sent.
  const Case cases[] = {
      {"Later", false, kLater, false, {}},
      {"Update launcher", false, kUpdateLauncher, false, {Job{Job::SelfUpdate{}}}},
      {"Update launcher while busy", true, kUpdateLauncher, true, {}},
      {"Later while busy", true, kLater, false, {}},
  };
  for (const Case& c : cases) {
    Headless ui;
    AppFixture f;
    // The launcher_update string is only shown as offered; its content does not affect the clicks.
    f.app.update_available = true;
    f.app.launcher_update = "0.2.0-1a2b3c4d";
    f.app.busy = c.busy;
    ui.frame(f.app);
    ui.click(f.app, c.button);
    EXPECT_EQ(f.app.launcher_update.has_value(), c.offer_stays) << c.name;
    EXPECT_EQ(f.sent_jobs(), c.jobs) << c.name;
  }
}

TEST(LauncherAppUpdate, RepaintsEverySecondOnlyWhileALauncherUpdateWaits) {
  Headless ui;
  AppFixture f;
  // With no launcher update waiting and no game running, update asks for no timed repaint.
  EXPECT_FALSE(ui.frame(f.app).repaint_delay());
  f.app.launcher_update = "0.2.0-1a2b3c4d";
  // Once a launcher update waits, each frame asks to be repainted again one second later.
  EXPECT_EQ(ui.frame(f.app).repaint_delay(), std::optional<std::chrono::nanoseconds>(1s));
}

TEST(LauncherAppUpdate, RepaintsEverySecondWhileTheGameRunsAndStopsOnceItHasEnded) {
  test::TempDir dir;
  test::write_file(dir / "builds" / "b-1" / "game.exe", test::stand_in_bytes());
  // The game started here keeps running until a file named quit appears. The test writes it later
  // into builds/b-1, the build's folder.
  const test::ScopedEnv quit("TARN_TEST_QUIT_FILE", "quit");
  Headless ui;
  AppFixture f(launcher_proto::InstallPaths{dir / "files", dir / "builds", dir / "current.txt"});
  prepare_current(f.app);
  // start_game is called directly rather than through a click, so game is set before the first
  // frame.
  f.app.start_game();
  ASSERT_TRUE(f.app.game);
  EXPECT_EQ(ui.frame(f.app).repaint_delay(), std::optional<std::chrono::nanoseconds>(1s));

  test::write_file(dir / "builds" / "b-1" / "quit", "");
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  std::optional<std::chrono::nanoseconds> delay = 1s;
  // Frames are drawn every 5 ms until one stops asking for a repaint or 30 seconds pass. delay
  // starts at 1s so the loop runs at least once.
  while (delay && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
    delay = ui.frame(f.app).repaint_delay();
  }
  EXPECT_FALSE(delay) << "still repainting after the game ended";
  // game is cleared once the process has ended, and that is what stopped the repaints.
  EXPECT_FALSE(f.app.game);
}

}  // namespace
}  // namespace tarn::app
