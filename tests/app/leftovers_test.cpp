/*
 * Tests clean_update_leftovers on a launcher folder. Debris from a failed or interrupted
 * self-update is always removed. update_pending and tarn-launcher.old.exe are kept only together,
 * as an update in flight, and either one alone is removed. Each removal is logged as "removed"
 * with its path, and the table checks the file names in order of removal.
 */
#include "app/leftovers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logging/capture.hpp"
#include "support/folder_layout.hpp"
#include "support/temp_dir.hpp"

namespace tarn::app {
namespace {

using test::Layout;

// Always removed when present.
const Layout kDebris = {
    {"tarn-launcher.failed.exe", "failed"},
    {"tarn-launcher.download", "download"},
    {"tarn-launcher.download.part", "part"},
};

// insert without a position skips names already present, so with() only adds files whose names the
// layout lacks.
Layout with(Layout layout, const Layout& more) {
  layout.insert(more.begin(), more.end());
  return layout;
}

TEST(CleanUpdateLeftovers, RemovesDebrisAndWhicheverOfMarkerAndOldExeStandsAlone) {
  struct Case {
    std::string_view name;
    Layout before;
    Layout after;
    std::vector<std::string> removed;  // file names, in order of removal
  };
  // The executable and update_failed are never removed, so every case that starts with them
  // expects them afterwards.
  const Layout installed = {{"tarn-launcher.exe", "exe"}, {"update_failed", "2.0.0-bbbbbbbb"}};
  const Case cases[] = {
      {"marker and old executable: an update in flight stays",
       with(with(installed, kDebris), {{"update_pending", "{}"}, {"tarn-launcher.old.exe", "old"}}),
       with(installed, {{"update_pending", "{}"}, {"tarn-launcher.old.exe", "old"}}),
       {"tarn-launcher.failed.exe", "tarn-launcher.download", "tarn-launcher.download.part"}},
      {"old executable alone",
       with(installed, {{"tarn-launcher.old.exe", "old"}}),
       installed,
       {"tarn-launcher.old.exe"}},
      // Also a marker that cannot be read.
      {"marker alone", with(installed, {{"update_pending", "not json"}}), installed, {"update_pending"}},
      {"neither",
       with(installed, kDebris),
       installed,
       {"tarn-launcher.failed.exe", "tarn-launcher.download", "tarn-launcher.download.part"}},
      {"an empty folder", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::lay_out(dir.path(), c.before);
    logging::Capture capture;

    clean_update_leftovers(dir.path());

    EXPECT_EQ(test::layout_of(dir.path()), c.after);
    std::vector<std::string> removed;
    for (const auto& r : capture.records()) {
      EXPECT_EQ(r.message, "removed");
      // Only the file name is kept, so the expected lists need not know the temporary folder.
      removed.push_back(std::filesystem::path(r.field("path").value_or("")).filename().string());
    }
    EXPECT_EQ(removed, c.removed);
  }
}

TEST(CleanUpdateLeftovers, AFileThatCannotBeRemovedIsLoggedAndTheRestGoes) {
  test::TempDir dir;
  // kFolder lays out a folder under the failed executable's name; removing it fails, yet the
  // download and the lone old executable are still removed.
  test::lay_out(dir.path(), {{"tarn-launcher.failed.exe", std::string(test::kFolder)},
                             {"tarn-launcher.download", "download"},
                             {"tarn-launcher.old.exe", "old"}});
  logging::Capture capture;

  clean_update_leftovers(dir.path());

  EXPECT_EQ(test::layout_of(dir.path()), (Layout{{"tarn-launcher.failed.exe", std::string(test::kFolder)}}));
  EXPECT_EQ(capture.with_message("could not remove").size(), 1U);
  EXPECT_EQ(capture.with_message("removed").size(), 2U);
}

}  // namespace
}  // namespace tarn::app
