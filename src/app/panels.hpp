// The three panels of the window, drawn anew every frame from LauncherApp: the top panel (name,
// Settings menu, banners), the bottom panel (progress, status or error, main button) and the
// central panel between them (versions and patch notes). Window thread, inside an ImGui frame.
#ifndef TARN_APP_PANELS_HPP_
#define TARN_APP_PANELS_HPP_

#include "app/launcher_app.hpp"

namespace tarn::app {

// `running`: whether the started game runs in this frame.
void top_panel(LauncherApp& app, bool running);
void bottom_panel(LauncherApp& app, bool running);
// Fills the space between the other two; draw it after them.
void central_panel(const LauncherApp& app);

// The Settings menu's contents, inside its open popup.
void settings_menu_items(LauncherApp& app, bool running);

}  // namespace tarn::app

#endif  // TARN_APP_PANELS_HPP_
