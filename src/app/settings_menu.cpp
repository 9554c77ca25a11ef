/*
 * Fills the open Settings popup. Repair and check send worker jobs only while the view allows
 * them, Open data folder acts at once, and each chosen item closes the popup. The launcher version
 * is shown last, passed through "%s" so it is drawn as plain text.
 */
#include <imgui.h>

#include <string>

#include "app/open_folder.hpp"
#include "app/panels.hpp"
#include "app/view.hpp"

namespace tarn::app {

void settings_menu_items(LauncherApp& app, bool running) {
  if (ImGui::MenuItem("Repair game files", nullptr, false, repair_enabled(app, running))) {
    app.send_job(worker::Job{worker::Job::Repair{}});
    ImGui::CloseCurrentPopup();
  }
  // Read again: the repair just sent makes the worker busy.
  if (ImGui::MenuItem("Check for updates", nullptr, false, check_enabled(app))) {
    app.send_job(check_job(app));
    ImGui::CloseCurrentPopup();
  }
  if (ImGui::MenuItem("Open data folder")) {
    open_data_folder();
    ImGui::CloseCurrentPopup();
  }
  ImGui::Separator();
  const std::string version = launcher_version_label();
  ImGui::TextDisabled("%s", version.c_str());
}

}  // namespace tarn::app
