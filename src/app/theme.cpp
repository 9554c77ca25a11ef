#include "app/theme.hpp"

#include <cstddef>

namespace tarn::app::fonts {
// Generated at build time from the DejaVu TTF files.
extern const unsigned char kDejaVuSans[];
extern const std::size_t kDejaVuSans_size;
extern const unsigned char kDejaVuSansBold[];
extern const std::size_t kDejaVuSansBold_size;
}  // namespace tarn::app::fonts

namespace tarn::app::theme {
namespace {

// Latin with its extensions, Greek and Cyrillic, general punctuation, currency signs and the
// replacement character that stands in for anything else.
constexpr ImWchar kGlyphRanges[] = {
    0x0020, 0x024F,  // Basic Latin, Latin-1 Supplement, Latin Extended-A and -B
    0x0370, 0x03FF,  // Greek and Coptic
    0x0400, 0x052F,  // Cyrillic and its supplement
    0x1E00, 0x1EFF,  // Latin Extended Additional
    0x2000, 0x206F,  // General Punctuation
    0x20A0, 0x20CF,  // Currency Symbols
    0x2100, 0x2122,  // letterlike symbols up to the trade mark sign
    0xFFFD, 0xFFFD,  // replacement character
    0,
};

ImFont* add_font(const unsigned char* data, std::size_t size, float pixels) {
  ImFontConfig config;
  // The bytes live in the program image; the atlas must neither free nor own them.
  config.FontDataOwnedByAtlas = false;
  return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(data), static_cast<int>(size),
                                                    pixels, &config, kGlyphRanges);
}

}  // namespace

void load_fonts(float scale) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  atlas.Clear();
  // Added in FontStyle order, so font() can index them.
  add_font(fonts::kDejaVuSans, fonts::kDejaVuSans_size, kBodySize * scale);
  add_font(fonts::kDejaVuSansBold, fonts::kDejaVuSansBold_size, kBodySize * scale);
  add_font(fonts::kDejaVuSansBold, fonts::kDejaVuSansBold_size, kHeadingSize * scale);
}

ImFont* font(FontStyle style) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const auto index = static_cast<int>(style);
  return index < atlas.Fonts.Size ? atlas.Fonts[index] : ImGui::GetFont();
}

float points(float logical) {
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const float scale = atlas.Fonts.Size > 0 ? atlas.Fonts[0]->FontSize / kBodySize : 1.0f;
  return logical * scale;
}

void apply_style(float scale) {
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0.0f;
  style.WindowBorderSize = 0.0f;
  style.FrameRounding = 3.0f;
  style.ChildRounding = 3.0f;
  style.PopupRounding = 3.0f;
  style.GrabRounding = 3.0f;
  style.WindowPadding = ImVec2(10.0f, 8.0f);
  style.ItemSpacing = ImVec2(8.0f, 6.0f);
  style.ScaleAllSizes(scale);
}

}  // namespace tarn::app::theme
