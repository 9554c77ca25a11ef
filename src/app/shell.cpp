#include "app/shell.hpp"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "app/theme.hpp"
#include "app/window_log.hpp"
#include "logging/log.hpp"

namespace tarn::app {
namespace {

// ImGui turns a press and a release into a click over more than one frame; with a single frame per
// wake-up about one click in three was lost.
constexpr int kFramesPerWake = 3;

// A worker that reports fast (a progress message every 100 ms and one per finished file) would
// otherwise wake the window far more often than anyone can see; repaint requests are gathered so
// that drawing starts at most this often, while input still draws at once.
constexpr std::chrono::milliseconds kMinWakeInterval{100};

using Clock = std::chrono::steady_clock;

// Input that reached the window: counted by GLFW callbacks on the window thread only, so the loop
// can tell a wake by input from one by a repaint request.
std::uint64_t input_events = 0;

void count_input() {
  ++input_events;
}

// Set before the GUI's own callbacks, which call these after theirs.
void watch_input(GLFWwindow* window) {
  glfwSetCursorPosCallback(window, [](GLFWwindow*, double, double) { count_input(); });
  glfwSetMouseButtonCallback(window, [](GLFWwindow*, int, int, int) { count_input(); });
  glfwSetScrollCallback(window, [](GLFWwindow*, double, double) { count_input(); });
  glfwSetKeyCallback(window, [](GLFWwindow*, int, int, int, int) { count_input(); });
  glfwSetCharCallback(window, [](GLFWwindow*, unsigned int) { count_input(); });
  glfwSetCursorEnterCallback(window, [](GLFWwindow*, int) { count_input(); });
  glfwSetWindowFocusCallback(window, [](GLFWwindow*, int) { count_input(); });
  glfwSetWindowSizeCallback(window, [](GLFWwindow*, int, int) { count_input(); });
  glfwSetWindowRefreshCallback(window, [](GLFWwindow*) { count_input(); });
}

// The last error GLFW reported; any thread may report one.
struct GlfwErrors {
  std::mutex mutex;
  std::string last;  // guarded by mutex
};

GlfwErrors& glfw_errors() {
  static GlfwErrors errors;
  return errors;
}

void on_glfw_error(int code, const char* description) {
  const std::string_view text = description != nullptr ? description : "";
  TARN_LOG_WARN(kWindowTarget, "window toolkit", logging::number("code", code),
                logging::display("error", text));
  std::scoped_lock lock(glfw_errors().mutex);
  glfw_errors().last = text;
}

WindowError toolkit_error(std::string_view what) {
  std::string last;
  {
    std::scoped_lock lock(glfw_errors().mutex);
    last = std::exchange(glfw_errors().last, {});
  }
  std::string text(what);
  if (!last.empty()) text += ": " + last;
  return WindowError{std::move(text)};
}

// Lets other threads wake the window while it exists. The flag is cleared under the lock before
// GLFW is terminated, so a request never reaches a GLFW that is going or gone.
class RepaintGate {
 public:
  void request() {
    std::scoped_lock lock(mutex_);
    if (alive_) glfwPostEmptyEvent();
  }
  void close() {
    std::scoped_lock lock(mutex_);
    alive_ = false;
  }

 private:
  std::mutex mutex_;
  bool alive_ = true;  // guarded by mutex_
};

// Everything set up for one run, torn down in reverse order.
class Session {
 public:
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (gate) gate->close();
    if (imgui_gl) ImGui_ImplOpenGL3_Shutdown();
    if (imgui_glfw) ImGui_ImplGlfw_Shutdown();
    if (imgui) ImGui::DestroyContext();
    if (window != nullptr) glfwDestroyWindow(window);
    if (glfw) glfwTerminate();
  }

  bool glfw = false;
  GLFWwindow* window = nullptr;
  bool imgui = false;
  bool imgui_glfw = false;
  bool imgui_gl = false;
  std::shared_ptr<RepaintGate> gate;
};

float content_scale() {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  if (monitor == nullptr) return 1.0f;
  float x = 1.0f;
  float y = 1.0f;
  glfwGetMonitorContentScale(monitor, &x, &y);
  const float scale = std::max(x, y);
  return scale > 0.0f ? scale : 1.0f;
}

int scaled(float points, float scale) {
  return static_cast<int>(points * scale + 0.5f);
}

std::expected<void, WindowError> open_window(const WindowOptions& options, Session& session) {
  glfwSetErrorCallback(on_glfw_error);
  if (glfwInit() != GLFW_TRUE) return std::unexpected(toolkit_error("the window toolkit could not start"));
  session.glfw = true;

  const float scale = content_scale();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  const std::string app_name(options.app_name);
  const std::string title(options.title);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, app_name.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, app_name.c_str());
  session.window = glfwCreateWindow(scaled(options.width, scale), scaled(options.height, scale),
                                    title.c_str(), nullptr, nullptr);
  if (session.window == nullptr) return std::unexpected(toolkit_error("the window could not be opened"));
  glfwSetWindowSizeLimits(session.window, scaled(options.min_width, scale), scaled(options.min_height, scale),
                          GLFW_DONT_CARE, GLFW_DONT_CARE);
  glfwMakeContextCurrent(session.window);
  glfwSwapInterval(1);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  session.imgui = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the launcher keeps no settings file
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  theme::apply_style(scale);
  theme::load_fonts(scale);

  watch_input(session.window);
  session.imgui_glfw = ImGui_ImplGlfw_InitForOpenGL(session.window, true);
  if (!session.imgui_glfw) return std::unexpected(toolkit_error("the window's input could not be set up"));
  session.imgui_gl = ImGui_ImplOpenGL3_Init("#version 130");
  if (!session.imgui_gl || !ImGui_ImplOpenGL3_CreateDeviceObjects()) {
    return std::unexpected(toolkit_error("the window's renderer could not be set up"));
  }
  // The glyphs live in the texture from now on; the atlas's two pixel copies (about 13 MB) would
  // only lie in memory.
  io.Fonts->ClearTexData();
  session.gate = std::make_shared<RepaintGate>();
  return {};
}

void draw_frame(GLFWwindow* window, const FrameFunction& draw, Frame& frame) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->WorkPos);
  ImGui::SetNextWindowSize(viewport->WorkSize);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoBringToFrontOnFocus;
  if (ImGui::Begin("launcher", nullptr, kFlags)) draw(frame);
  ImGui::End();

  ImGui::Render();
  int width = 0;
  int height = 0;
  glfwGetFramebufferSize(window, &width, &height);
  glViewport(0, 0, width, height);
  const ImVec4 background = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
  glClearColor(background.x, background.y, background.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glfwSwapBuffers(window);
}

// Sleeps until input, a repaint request or `deadline`.
void wait_for_events(std::optional<Clock::time_point> deadline) {
  if (!deadline) {
    glfwWaitEvents();
    return;
  }
  const std::chrono::duration<double> left = *deadline - Clock::now();
  if (left.count() > 0.0) {
    glfwWaitEventsTimeout(left.count());
  } else {
    glfwPollEvents();
  }
}

}  // namespace

std::expected<void, WindowError> run_shell(const WindowOptions& options, const FrameCreator& create) {
  Session session;
  if (auto opened = open_window(options, session); !opened) return std::unexpected(opened.error());

  auto created = create([gate = session.gate] { gate->request(); });
  if (!created) return std::unexpected(WindowError{created.error().message()});
  FrameFunction draw = std::move(*created);

  std::optional<Clock::time_point> deadline;
  bool first = true;
  Clock::time_point last_drawn = Clock::now();
  while (glfwWindowShouldClose(session.window) != GLFW_TRUE) {
    if (!first) {
      const std::uint64_t input_before = input_events;
      wait_for_events(deadline);
      // Woken by repaint requests alone, soon after the last drawing: let more of them gather.
      const Clock::time_point earliest = last_drawn + kMinWakeInterval;
      const Clock::time_point until = deadline ? std::min(*deadline, earliest) : earliest;
      while (input_events == input_before && Clock::now() < until &&
             glfwWindowShouldClose(session.window) != GLFW_TRUE) {
        wait_for_events(until);
      }
    }
    first = false;
    last_drawn = Clock::now();
    deadline.reset();
    for (int i = 0; i < kFramesPerWake && glfwWindowShouldClose(session.window) != GLFW_TRUE; ++i) {
      if (i > 0) glfwPollEvents();
      Frame frame;
      draw_frame(session.window, draw, frame);
      if (const auto delay = frame.repaint_delay()) {
        const auto at = Clock::now() + std::chrono::duration_cast<Clock::duration>(*delay);
        deadline = deadline ? std::min(*deadline, at) : at;
      }
      if (frame.close_requested()) glfwSetWindowShouldClose(session.window, GLFW_TRUE);
    }
  }

  // The contents go first, while the window still exists; then requests stop before GLFW does.
  session.gate->close();
  draw = nullptr;
  return {};
}

}  // namespace tarn::app
