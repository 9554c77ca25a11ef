// The window's fixed look: text colours, fonts and sizes, in one place. Window thread only.
#ifndef TARN_APP_THEME_HPP_
#define TARN_APP_THEME_HPP_

#include <imgui.h>

namespace tarn::app::theme {

inline const ImVec4 kWarningText{0.96f, 0.76f, 0.28f, 1.0f};
inline const ImVec4 kErrorText{0.96f, 0.38f, 0.36f, 1.0f};

// Font sizes in logical points, before the monitor's content scale.
inline constexpr float kBodySize = 15.0f;
inline constexpr float kHeadingSize = 21.0f;

enum class FontStyle { kBody, kStrong, kHeading };

// Loads DejaVu Sans (body) and DejaVu Sans Bold (strong, and larger as the heading) from the
// copies built into the program into the current ImGui context's atlas. `scale` is the monitor's
// content scale. Call once, before the first frame.
void load_fonts(float scale);

// One of the fonts that load_fonts added.
[[nodiscard]] ImFont* font(FontStyle style);

// The colours and sizes of the dark theme, scaled by `scale`.
void apply_style(float scale);

// A length in logical points as pixels at the scale the fonts were loaded for.
[[nodiscard]] float points(float logical);

}  // namespace tarn::app::theme

#endif  // TARN_APP_THEME_HPP_
