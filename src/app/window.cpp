#include "app/window.hpp"

#include <memory>
#include <utility>

namespace tarn::app {

std::expected<void, WindowError> run_window(const AppCreator& create_app) {
  return run_shell(WindowOptions{},
                   [&create_app](RepaintRequest repaint) -> std::expected<FrameFunction, std::error_code> {
                     auto app = create_app(std::move(repaint));
                     if (!app) return std::unexpected(app.error());
                     // Shared only so the frame function can be copied; the shell holds the one copy.
                     auto state = std::make_shared<LauncherApp>(std::move(*app));
                     return [state](Frame& frame) { state->update(frame); };
                   });
}

}  // namespace tarn::app
