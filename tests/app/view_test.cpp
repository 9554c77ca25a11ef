/*
 * Table-driven tests of the view helpers that turn LauncherApp state and a running flag into text,
 * enabled flags and actions: sizes, progress, the version line, patch notes, banners, the main
 * button and the settings menu. Where app state matters, each case builds a fresh AppFixture, so
 * no case sees another's fields. The tables fix the order of decisions, such as maintenance
 * outranking a new version and the main button taking its first matching row.
 */
#include "app/view.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/app_fixture.hpp"
#include "proto/debug_quote.hpp"
#include "tarn/config.hpp"

namespace tarn::app {
namespace {

using test::AppFixture;
using test::manifest;

// 52,428 bytes is 0.0499992 MB and shows as 0.0, while 52,429 bytes is 0.0500002 MB and shows as
// 0.1. 1,073,741,823 bytes is one below 2^30, so it stays in MB and rounds up to 1024.0. At
// exactly 2^30 the unit turns to GB with two decimals, so 5,905,580,032 bytes / 2^30 gives 5.50.
TEST(FormatSize, MegabytesBelowOneGibibyteAndGigabytesFromThere) {
  struct Case {
    std::uint64_t bytes;
    std::string text;
  };
  const Case cases[] = {
      {0, "0.0 MB"},
      {52'428, "0.0 MB"},
      {52'429, "0.1 MB"},  // rounds half up at one decimal
      {1'048'576, "1.0 MB"},
      {1'073'741'823, "1024.0 MB"},
      {1'073'741'824, "1.00 GB"},
      {2'147'483'648, "2.00 GB"},
      {5'905'580'032, "5.50 GB"},
      {UINT64_MAX, "17179869184.00 GB"},
  };
  // The byte count is streamed so a failure names its case.
  for (const Case& c : cases) EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
}

TEST(ProgressView, LineFormatsEachSizeOnItsOwnAndTheBarNeverOverflows) {
  const worker::UiMessage::Progress mixed{"Downloading file 1 of 2", 1'073'741'823, 2'147'483'648};
  EXPECT_EQ(progress_line(mixed), "Downloading file 1 of 2: 1024.0 MB / 2.00 GB");
  EXPECT_FLOAT_EQ(progress_fraction(mixed), 0.5f);

  struct Case {
    std::uint64_t done;
    std::uint64_t total;
    float fraction;
  };
  // The fraction is clamped to 1.0 when done exceeds the total, and 0 of 0 counts as complete.
  // UINT64_MAX of UINT64_MAX is exactly 1.0.
  const Case cases[] = {
      {0, 0, 1.0f},  // nothing to do is done
      {0, 10, 0.0f}, {5, 10, 0.5f}, {10, 10, 1.0f}, {25, 10, 1.0f}, {UINT64_MAX, UINT64_MAX, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(progress_fraction({"x", c.done, c.total}), c.fraction) << c.done << " / " << c.total;
  }
  EXPECT_EQ(progress_line({"Verifying files", 0, 0}), "Verifying files: 0.0 MB / 0.0 MB");
}

TEST(VersionLine, NamesTheInstalledAndTheLatestBuild) {
  struct Case {
    std::optional<std::string> installed;
    std::string text;
  };
  // When the installed id equals the latest id, one "Installed:" entry names the latest version.
  // Otherwise the raw installed id and the latest are joined by "  -  ". An empty id still prints
  // the "Installed: " prefix.
  const Case cases[] = {
      {std::nullopt, "Latest: 2.1 (b-21)"},
      {"b-21", "Installed: 2.1 (b-21)"},
      {"b-20", "Installed: b-20  -  Latest: 2.1 (b-21)"},
      {"B-21", "Installed: B-21  -  Latest: 2.1 (b-21)"},  // ids compare exactly
      {"", "Installed:   -  Latest: 2.1 (b-21)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(version_line(manifest("b-21", "2.1"), c.installed), c.text) << c.installed.value_or("(none)");
  }
}

TEST(PatchNotesText, OnlyWhiteSpaceMeansNoNotes) {
  struct Case {
    std::string notes;
    std::string shown;
  };
  // Notes are replaced only when every character is white space, including U+3000, U+00A0 and
  // U+2028. Anything else, even U+200B or printf-style sequences, is shown as given.
  const Case cases[] = {
      {"", "No notes for this version."},
      {"  \n\t\r\n ", "No notes for this version."},
      {"\u3000\u00a0\u2028", "No notes for this version."},    // Unicode white space counts too
      {"  Fixed the bridge.  \n", "  Fixed the bridge.  \n"},  // shown untrimmed
      {"\u200b", "\u200b"},                                    // zero width space is not white space
      {"%s%n%d", "%s%n%d"},
  };
  for (const Case& c : cases) {
    // debug_quoted shows the notes escaped, so invisible characters are readable in a failure
    // message.
    EXPECT_EQ(patch_notes_text(c.notes), c.shown) << launcher_proto::debug_quoted(c.notes);
  }
}

TEST(BannerText, MaintenanceOutranksANewVersion) {
  struct Case {
    bool maintenance;
    bool update_available;
    std::optional<std::string_view> text;
  };
  // Maintenance wins whether or not an update is available; with neither flag set there is no
  // banner.
  const Case cases[] = {
      {false, false, std::nullopt},
      {false, true, "A new version is available."},
      {true, false, "Servers are being updated."},
      {true, true, "Servers are being updated."},
  };
  for (const Case& c : cases) {
    AppFixture f;
    f.app.maintenance = c.maintenance;
    f.app.update_available = c.update_available;
    EXPECT_EQ(banner_text(f.app), c.text) << c.maintenance << c.update_available;
  }
  EXPECT_EQ(launcher_update_text("0.2.0-abcdef12"),
            "Launcher 0.2.0-abcdef12 is available. Updating restarts the launcher; the game keeps running.");
}

TEST(MainButton, FirstMatchingRowDecides) {
  struct Case {
    const char* name;
    bool manifest;
    bool error;
    bool busy;
    bool current;
    bool running;
    std::optional<std::string> installed;
    MainButton button;
  };
  // Without a manifest, only an error while idle offers Retry; every other case gives a disabled
  // Play with no action. With a manifest, a current build is Running (disabled) or Play, and an
  // error does not block it. Otherwise the button reads Install when nothing is installed and
  // Update when some build is, and busy disables it. "latest id but incomplete" shows that the
  // current flag, not id equality, decides.
  const Case cases[] = {
      {"no manifest, error, idle",
       false,
       true,
       false,
       false,
       false,
       std::nullopt,
       {"Retry", true, MainAction::kRetry}},
      {"no manifest, error, busy",
       false,
       true,
       true,
       false,
       false,
       std::nullopt,
       {"Play", false, MainAction::kNone}},
      {"no manifest, no error",
       false,
       false,
       false,
       false,
       false,
       std::nullopt,
       {"Play", false, MainAction::kNone}},
      {"current and running", true, false, false, true, true, "b-1", {"Running", false, MainAction::kNone}},
      {"current and running while busy",
       true,
       false,
       true,
       true,
       true,
       "b-1",
       {"Running", false, MainAction::kNone}},
      {"current", true, false, false, true, false, "b-1", {"Play", true, MainAction::kPlay}},
      {"current while busy", true, false, true, true, false, "b-1", {"Play", false, MainAction::kPlay}},
      {"current with an error", true, true, false, true, false, "b-1", {"Play", true, MainAction::kPlay}},
      {"nothing installed",
       true,
       false,
       false,
       false,
       false,
       std::nullopt,
       {"Install", true, MainAction::kUpdate}},
      {"nothing installed, busy",
       true,
       false,
       true,
       false,
       false,
       std::nullopt,
       {"Install", false, MainAction::kUpdate}},
      {"older build installed",
       true,
       false,
       false,
       false,
       false,
       "b-0",
       {"Update", true, MainAction::kUpdate}},
      {"latest id but incomplete",
       true,
       false,
       false,
       false,
       false,
       "b-1",
       {"Update", true, MainAction::kUpdate}},
      {"game runs, newer build",
       true,
       false,
       false,
       false,
       true,
       "b-0",
       {"Update", true, MainAction::kUpdate}},
      {"game runs, nothing installed",
       true,
       false,
       false,
       false,
       true,
       std::nullopt,
       {"Install", true, MainAction::kUpdate}},
  };
  // A fresh fixture per case keeps the fields set by earlier rows from leaking in.
  for (const Case& c : cases) {
    AppFixture f;
    if (c.manifest) f.app.manifest = manifest("b-1");
    if (c.error) f.app.error = "Cannot reach the server.";
    f.app.busy = c.busy;
    f.app.current = c.current;
    f.app.installed = c.installed;
    const MainButton got = main_button(f.app, c.running);
    EXPECT_EQ(got.label, c.button.label) << c.name;
    EXPECT_EQ(got.enabled, c.button.enabled) << c.name;
    EXPECT_EQ(got.action, c.button.action) << c.name;
  }
}

TEST(SettingsMenu, RepairNeedsAnInstalledBuildAnIdleWorkerAndNoGame) {
  struct Case {
    const char* name;
    std::optional<std::string> installed;
    bool busy;
    bool running;
    bool repair;
    bool check;
  };
  // Repair needs an installed build, an idle worker and no running game. Check needs only an idle
  // worker, so a running game leaves it enabled.
  const Case cases[] = {
      {"before the first refresh", std::nullopt, false, false, false, true},
      {"installed, idle", "b-1", false, false, true, true},
      {"installed, busy", "b-1", true, false, false, false},
      {"installed, game runs", "b-1", false, true, false, true},
      {"nothing installed, busy", std::nullopt, true, false, false, false},
  };
  for (const Case& c : cases) {
    AppFixture f;
    f.app.installed = c.installed;
    f.app.busy = c.busy;
    EXPECT_EQ(repair_enabled(f.app, c.running), c.repair) << c.name;
    EXPECT_EQ(check_enabled(f.app), c.check) << c.name;
  }
  EXPECT_EQ(launcher_version_label(), "Launcher " + std::string(config::kLauncherVersion));
}

}  // namespace
}  // namespace tarn::app
