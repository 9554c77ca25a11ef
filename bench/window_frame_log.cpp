// Preloaded into the launcher by bench/window_bench.sh: notes the time of every frame the window
// shows, one line per glfwSwapBuffers call ("seconds.nanoseconds", UTC, like the log's times),
// in the file named by TARN_FRAME_LOG. With TARN_FRAME_EXIT set, the process ends right after its
// first frame (bench/startup_bench.sh times starts that way). The launcher itself is unchanged.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

struct GLFWwindow;

namespace {

using SwapBuffers = void (*)(GLFWwindow*);

std::FILE* frame_log() {
  static std::FILE* file = [] {
    const char* path = std::getenv("TARN_FRAME_LOG");
    return path != nullptr ? std::fopen(path, "w") : nullptr;
  }();
  return file;
}

}  // namespace

extern "C" void glfwSwapBuffers(GLFWwindow* window) {
  static const auto real = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glfwSwapBuffers"));
  real(window);
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  if (std::FILE* file = frame_log()) {
    std::fprintf(file, "%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    std::fflush(file);
  }
  if (std::getenv("TARN_FRAME_EXIT") != nullptr) std::_Exit(0);
}
