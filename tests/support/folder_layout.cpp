/*
 * Turns a map of names to contents into files and folders at a folder's top level, and reads such
 * a map back, so tests can compare layouts.
 */
#include "support/folder_layout.hpp"

#include "support/temp_dir.hpp"

namespace tarn::test {

namespace fs = std::filesystem;

void lay_out(const fs::path& dir, const Layout& layout) {
  fs::create_directories(dir);
  for (const auto& [name, content] : layout) {
    // A kFolder entry becomes a folder holding one file named "inside".
    if (content == kFolder) {
      write_file(dir / name / "inside", "x");
    } else {
      write_file(dir / name, content);
    }
  }
}

Layout layout_of(const fs::path& dir) {
  Layout layout;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    layout[name] = entry.is_directory() ? std::string(kFolder) : read_file(entry.path());
  }
  return layout;
}

}  // namespace tarn::test
