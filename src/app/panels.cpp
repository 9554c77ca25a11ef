/*
 * Lays out the three panels by hand and passes layout between them through ImGui's state storage.
 * top_panel records where the central area starts. bottom_panel reads that and its own height from
 * the last frame to pin itself to the window's foot, then records its top. central_panel reads
 * both and fills the gap, so the calls must come in that order within one frame. Button clicks are
 * handled after drawing, by sending worker jobs or starting the game on LauncherApp.
 */
#include "app/panels.hpp"

#include <imgui.h>

#include <algorithm>
#include <string_view>

#include "app/theme.hpp"
#include "app/view.hpp"

namespace tarn::app {
namespace {

// Service texts (notes, errors, versions) are never format strings: they are drawn as they are,
// and wrapped at the panel's width.
void wrapped(std::string_view text) {
  // A wrap position of 0 wraps at the right edge of the current content region.
  ImGui::PushTextWrapPos(0.0f);
  // The begin and end pointers make a string_view without a terminator usable, and a '%' in the
  // text is drawn as it is.
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
}

void wrapped(std::string_view text, const ImVec4& colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  wrapped(text);
  ImGui::PopStyleColor();
}

void space(float logical) {
  ImGui::Dummy(ImVec2(0.0f, theme::points(logical)));
}

// The panels are placed by hand inside the one window: the bottom panel stands at the foot, at the
// height it measured in the last frame, and the central panel fills what is left between.
ImGuiID layout_key(const char* name) {
  return ImGui::GetID(name);
}

void menu_bar(LauncherApp& app, bool running) {
  const float row_y = ImGui::GetCursorPosY();
  ImGui::PushFont(theme::font(theme::FontStyle::kHeading));
  ImGui::TextUnformatted("tarn");
  ImGui::PopFont();
  const float heading_height = ImGui::GetItemRectSize().y;

  const char* label = "Settings";
  // Text width plus padding on both sides; placing the cursor at the content's right edge minus
  // this width right-aligns the button.
  const float button_width = ImGui::CalcTextSize(label).x + ImGui::GetStyle().FramePadding.x * 2.0f;
  const float button_height = ImGui::GetFrameHeight();
  ImGui::SameLine();
  ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - button_width);
  // Centres the button on the heading's height; the max with 0 keeps a button taller than the
  // heading from rising above the row.
  ImGui::SetCursorPosY(row_y + std::max(0.0f, (heading_height - button_height) / 2.0f));
  if (ImGui::Button(label)) ImGui::OpenPopup("settings");
  const ImVec2 below_button(ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y);
  // Pivot (1,0) puts the popup's top-right corner at the button's bottom-right, so it opens
  // leftward below it; Appearing sets this only when the popup opens.
  ImGui::SetNextWindowPos(below_button, ImGuiCond_Appearing, ImVec2(1.0f, 0.0f));
  if (ImGui::BeginPopup("settings")) {
    settings_menu_items(app, running);
    ImGui::EndPopup();
  }
  // SameLine left the cursor on the row, so this moves it below the taller of heading and button.
  ImGui::SetCursorPosY(row_y + std::max(heading_height, button_height) + ImGui::GetStyle().ItemSpacing.y);
}

void launcher_update_banner(LauncherApp& app) {
  wrapped(launcher_update_text(*app.launcher_update), theme::kWarningText);
  ImGui::BeginDisabled(app.busy);
  const bool update = ImGui::Button("Update launcher");
  ImGui::EndDisabled();
  ImGui::SameLine();
  const bool later = ImGui::Button("Later");
  // Both buttons are drawn before either acts; Update cannot be clicked while the worker is busy,
  // and either choice hides the banner.
  if (update) {
    app.launcher_update.reset();
    app.send_job(worker::Job{worker::Job::SelfUpdate{}});
  } else if (later) {
    app.launcher_update.reset();
  }
}

void main_button_row(LauncherApp& app, bool running) {
  const MainButton button = main_button(app, running);
  ImGui::PushFont(theme::font(theme::FontStyle::kHeading));
  ImGui::BeginDisabled(!button.enabled);
  const ImVec2 size(ImGui::GetContentRegionAvail().x,
                    std::max(theme::points(36.0f), ImGui::GetFrameHeight()));
  const std::string label(button.label);
  const bool clicked = ImGui::Button(label.c_str(), size);
  ImGui::EndDisabled();
  ImGui::PopFont();
  if (!clicked || !button.enabled) return;
  switch (button.action) {
    case MainAction::kRetry:
      app.send_job(worker::Job{worker::Job::Start{}});
      break;
    case MainAction::kPlay:
      app.start_game();
      break;
    case MainAction::kUpdate:
      app.send_job(worker::Job{worker::Job::Update{}});
      break;
    case MainAction::kNone:
      break;
  }
}

}  // namespace

void top_panel(LauncherApp& app, bool running) {
  space(4.0f);
  menu_bar(app, running);
  if (const auto banner = banner_text(app)) wrapped(*banner, theme::kWarningText);
  if (app.launcher_update) launcher_update_banner(app);
  space(2.0f);
  ImGui::Separator();
  // Read back by bottom_panel and central_panel as the top of the area between the panels.
  ImGui::GetStateStorage()->SetFloat(layout_key("##central_top"), ImGui::GetCursorPosY());
}

void bottom_panel(LauncherApp& app, bool running) {
  ImGuiStorage& layout = *ImGui::GetStateStorage();
  // Keys never set return 0, so in the first frame the last height is 0 and the panel starts at
  // the very bottom until its measured height is stored.
  const float central_top = layout.GetFloat(layout_key("##central_top"));
  const float last_height = layout.GetFloat(layout_key("##bottom_height"));
  // Example: content bottom 400 and last height 150 give top 250; a last height of 300 would give
  // 100, which is raised to a central_top of 120 so the panels never overlap.
  const float top = std::max(central_top, ImGui::GetWindowContentRegionMax().y - last_height);
  ImGui::SetCursorPosY(top);

  ImGui::Separator();
  space(6.0f);
  if (app.progress) {
    wrapped(progress_line(*app.progress));
    // Width -1 spans the available width; the empty overlay hides ImGui's percentage text.
    ImGui::ProgressBar(progress_fraction(*app.progress), ImVec2(-1.0f, 0.0f), "");
  }
  if (app.error) {
    wrapped(*app.error, theme::kErrorText);
  } else {
    wrapped(app.status);
  }
  space(4.0f);
  main_button_row(app, running);
  space(6.0f);

  // A change of height (progress shown, a longer line) settles in the next frame of the wake-up.
  layout.SetFloat(layout_key("##bottom_height"), ImGui::GetCursorPosY() - top);
  // central_panel uses this as the lower edge of its area.
  layout.SetFloat(layout_key("##bottom_top"), top);
}

void central_panel(const LauncherApp& app) {
  ImGuiStorage& layout = *ImGui::GetStateStorage();
  const float top = layout.GetFloat(layout_key("##central_top"));
  const float bottom = layout.GetFloat(layout_key("##bottom_top"));
  ImGui::SetCursorPosY(top);
  // Leaves one item spacing above the bottom separator: top 120, bottom 250 and spacing 8 give a
  // height of 122.
  const float height = bottom - top - ImGui::GetStyle().ItemSpacing.y;
  // Without a manifest, or when the window is too short, the area stays empty.
  if (!app.manifest || height <= 0.0f) return;

  ImGui::BeginChild("central", ImVec2(0.0f, height), false, ImGuiWindowFlags_NoScrollbar);
  wrapped(version_line(*app.manifest, app.installed));
  space(4.0f);
  ImGui::PushFont(theme::font(theme::FontStyle::kStrong));
  ImGui::TextUnformatted("Patch notes");
  ImGui::PopFont();

  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(theme::points(6.0f), theme::points(6.0f)));
  // The patch notes box takes the frame background so it stands apart from the window; its (0,0)
  // size fills the rest of the outer child.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::GetStyleColorVec4(ImGuiCol_FrameBg));
  ImGui::BeginChild("patch_notes", ImVec2(0.0f, 0.0f), true);
  wrapped(patch_notes_text(app.manifest->notes));
  ImGui::EndChild();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  ImGui::EndChild();
}

}  // namespace tarn::app
