// Symbolic links are POSIX's alone here: Windows lets only privileged users make them.
#include "app/install_self.hpp"

#include <gtest/gtest.h>

#include "logging/capture.hpp"
#include "support/folder_layout.hpp"
#include "support/temp_dir.hpp"

namespace tarn::app {
namespace {

namespace fs = std::filesystem;
using test::Layout;

TEST(InstallSelf, RunningFromTheInstalledCopyThroughALinkWritesNothing) {
  test::TempDir root;
  const fs::path launcher = root / "launcher";
  test::lay_out(launcher, {{"tarn-launcher.exe", "installed"}});
  // The link names the launcher folder itself, so the path given to install_self differs in text
  // from the installed copy but leads to the same file.
  fs::create_directory_symlink(launcher, root / "link");
  // The write time taken here tells an untouched copy from one rewritten with the same bytes,
  // which a content check alone would miss.
  const auto before = fs::last_write_time(launcher / "tarn-launcher.exe");
  logging::Capture capture;

  install_self(launcher, root / "link" / "tarn-launcher.exe");

  EXPECT_EQ(test::layout_of(launcher), (Layout{{"tarn-launcher.exe", "installed"}}));
  EXPECT_EQ(fs::last_write_time(launcher / "tarn-launcher.exe"), before);
  EXPECT_TRUE(capture.records().empty());
}

}  // namespace
}  // namespace tarn::app
