/*
 * Tests install_self, which takes the launcher folder and the running executable's path (or the
 * error from finding it) and copies that executable into the folder as tarn-launcher.exe. Each
 * case lays out a folder, runs install_self once, then compares the whole folder and the captured
 * log records, so a stray file or an extra record fails it. Cases cover copying when bytes differ,
 * comparing large files in chunks, and leaving the folder alone when the running file is the
 * installed one or an update_pending marker exists. They also check that each failure is logged as
 * one warning.
 */
#include "app/install_self.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "logging/capture.hpp"
#include "support/folder_layout.hpp"
#include "support/temp_dir.hpp"

namespace tarn::app {
namespace {

namespace fs = std::filesystem;
using test::kFolder;
using test::Layout;

// "level message field" of every record, the field being the one that names what was done.
std::vector<std::string> summary(const logging::Capture& capture) {
  std::vector<std::string> out;
  for (const auto& r : capture.records()) {
    // Every record must come from the tarn_launcher target; one from another target is flagged
    // here but still summarized.
    EXPECT_EQ(r.target, "tarn_launcher");
    // Only info and warn are expected; any other level shows as "?" and so can never match an
    // expected line.
    const std::string level = r.level == logging::Level::kInfo   ? "info"
                              : r.level == logging::Level::kWarn ? "warn"
                                                                 : "?";
    // The field is "to" when present, else "error", else empty; e.g. a warn "own exe path" record
    // with an error becomes "warn own exe path " followed by that error's text.
    out.push_back(level + " " + r.message + " " + r.field("to").value_or(r.field("error").value_or("")));
  }
  return out;
}

// Each case gets a fresh temporary root, with the running executable in a separate folder so its
// path is never the installed copy's.
struct Fixture {
  test::TempDir root;
  // The fixture does not create this folder, so an absent launcher folder is the default and cases
  // that need it lay it out.
  fs::path launcher = root / "launcher";
  fs::path own = root / "elsewhere" / "tarn-launcher.exe";
};

TEST(InstallSelf, CopiesTheRunningLauncherWhenTheInstalledCopyDiffers) {
  struct Case {
    std::string_view name;
    std::optional<Layout> before;  // none: no launcher folder
    Layout after;
    bool logged;  // "launcher installed"
  };
  // The explicit length of 13 keeps the embedded NUL byte, which a plain literal would stop at, so
  // the copy is checked for every byte.
  const std::string exe = std::string("running\0bytes", 13);
  // In the unreadable case the installed name is a folder. It compares as different, so the
  // temporary file is written, but the folder is not replaced: the .tmp stays and no "launcher
  // installed" is logged. Both update_pending cases leave the folder as it was, whatever the
  // marker holds.
  const Case cases[] = {
      {"no launcher folder yet", std::nullopt, {{"tarn-launcher.exe", exe}}, true},
      {"no installed copy", Layout{}, {{"tarn-launcher.exe", exe}}, true},
      {"different bytes, through the temporary file",
       Layout{{"tarn-launcher.exe", "older"}, {"tarn-launcher.tmp", "stale"}},
       Layout{{"tarn-launcher.exe", exe}}, true},
      {"an unreadable installed copy counts as different",
       Layout{{"tarn-launcher.exe", std::string(kFolder)}},
       Layout{{"tarn-launcher.exe", std::string(kFolder)}, {"tarn-launcher.tmp", exe}}, false},
      {"the same bytes", Layout{{"tarn-launcher.exe", exe}}, Layout{{"tarn-launcher.exe", exe}}, false},
      {"an update in flight", Layout{{"tarn-launcher.exe", "older"}, {"update_pending", "{}"}},
       Layout{{"tarn-launcher.exe", "older"}, {"update_pending", "{}"}}, false},
      {"a marker that cannot be read is still an update in flight", Layout{{"update_pending", "not json"}},
       Layout{{"update_pending", "not json"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    test::write_file(f.own, exe);
    // A case without a layout leaves the launcher folder absent, so install_self must create it
    // before copying.
    if (c.before) test::lay_out(f.launcher, *c.before);
    logging::Capture capture;

    install_self(f.launcher, f.own);

    EXPECT_EQ(test::layout_of(f.launcher), c.after);
    const auto installed = capture.with_message("launcher installed");
    EXPECT_EQ(installed.size(), c.logged ? 1U : 0U);
    // The "to" field must name the installed executable, not the temporary file the bytes pass
    // through.
    for (const auto& r : installed) EXPECT_EQ(r.field("to"), (f.launcher / "tarn-launcher.exe").string());
  }
}

// Executables larger than the chunks they are compared and copied in: a difference anywhere, the
// last byte included, means a copy, and the copy holds every byte.
TEST(InstallSelf, ComparesAndCopiesLargeExecutablesInFull) {
  // 5 * 1024 * 1024 / 2 + 3 = 2,621,443 bytes, so the last chunk is partial.
  std::string exe(5 * 1024 * 1024 / 2 + 3, '\0');  // two and a half chunks and a few bytes
  // Bytes vary along the file, and 251 does not divide 1 MiB (1,048,576 mod 251 = 149), so each
  // chunk differs from the others and a chunk read at the wrong offset would not match.
  for (std::size_t i = 0; i < exe.size(); ++i) exe[i] = static_cast<char>(i * 7 % 251);
  const auto with_byte_changed = [&exe](std::size_t at) {
    std::string changed = exe;
    // Adding one always gives a different byte, so each changed case really differs at exactly one
    // offset.
    changed[at] = static_cast<char>(changed[at] + 1);
    return changed;
  };
  struct Case {
    std::string_view name;
    std::string installed;
    bool copied;
  };
  const Case cases[] = {
      {"the same bytes", exe, false},
      {"the first byte differs", with_byte_changed(0), true},
      {"only the last byte differs", with_byte_changed(exe.size() - 1), true},
      {"the first byte of the second chunk differs", with_byte_changed(1024 * 1024), true},
      {"the installed copy is shorter", exe.substr(0, exe.size() - 1), true},
      {"the installed copy is longer", exe + "x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    test::write_file(f.own, exe);
    test::write_file(f.launcher / "tarn-launcher.exe", c.installed);
    logging::Capture capture;

    install_self(f.launcher, f.own);

    EXPECT_EQ(capture.with_message("launcher installed").size(), c.copied ? 1U : 0U);
    // Copied or not, the installed file must end equal to the running one, with no temporary file
    // left behind.
    EXPECT_TRUE(test::read_file(f.launcher / "tarn-launcher.exe") == exe);
    EXPECT_FALSE(fs::exists(f.launcher / "tarn-launcher.tmp"));
  }
}

TEST(InstallSelf, RunningFromTheInstalledCopyWritesNothing) {
  struct Case {
    std::string_view name;
    std::string_view own;  // relative to the temporary folder
  };
  // A folder linked in is tried where links can be made (POSIX).
  const Case cases[] = {
      {"its own path", "launcher/tarn-launcher.exe"},
      {"through a hard link", "hard-link.exe"},
      {"with dot segments", "launcher/../launcher/./tarn-launcher.exe"},
      {"in other letter case", "LAUNCHER/Tarn-Launcher.EXE"},  // where names ignore it, as on Windows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    test::lay_out(f.launcher, {{"tarn-launcher.exe", "installed"}});
    // The hard link is made in every case so the "through a hard link" path exists; the other
    // cases simply ignore it.
    fs::create_hard_link(f.launcher / "tarn-launcher.exe", f.root / "hard-link.exe");
    if (!fs::exists(f.root / c.own)) continue;  // names differing in letter case are other names here
    const auto before = fs::last_write_time(f.launcher / "tarn-launcher.exe");
    logging::Capture capture;

    // The running file is the installed one, so nothing may be written: the unchanged write time
    // and the empty log catch even a rewrite with identical bytes.
    install_self(f.launcher, f.root / c.own);

    EXPECT_EQ(test::layout_of(f.launcher), (Layout{{"tarn-launcher.exe", "installed"}}));
    EXPECT_EQ(fs::last_write_time(f.launcher / "tarn-launcher.exe"), before);
    EXPECT_TRUE(capture.records().empty());
  }
}

TEST(InstallSelf, FailuresAreLoggedAndLeaveTheFolderAsItWas) {
  Fixture f;
  // The expected text comes from std::make_error_code, so it matches this platform's wording for
  // each errc.
  const auto error_text = [](std::errc e) { return std::make_error_code(e).message(); };
  struct Case {
    std::string_view name;
    std::expected<fs::path, std::error_code> own;
    std::optional<Layout> before;
    std::string record;
  };
  const fs::path missing = f.root / "missing.exe";
  const fs::path blocked = f.root / "blocked";  // a file where the launcher folder would be
  // The temporary-file case plants a folder under tarn-launcher.tmp, so writing it fails with
  // is_a_directory while the rest of the folder stays as laid out.
  const Case cases[] = {
      {"no own path", std::unexpected(std::make_error_code(std::errc::permission_denied)), Layout{},
       "warn own exe path " + error_text(std::errc::permission_denied)},
      {"the running executable cannot be read", missing, Layout{},
       "warn could not install the launcher into the data folder reading " + missing.string() + ": " +
           error_text(std::errc::no_such_file_or_directory)},
      {"the temporary file cannot be written", f.own, Layout{{"tarn-launcher.tmp", std::string(kFolder)}},
       "warn could not install the launcher into the data folder writing " +
           (f.launcher / "tarn-launcher.tmp").string() + ": " + error_text(std::errc::is_a_directory)},
  };
  test::write_file(f.own, "running");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so the launcher folder is removed first to keep one case's
    // files out of the next.
    fs::remove_all(f.launcher);
    if (c.before) test::lay_out(f.launcher, *c.before);
    logging::Capture capture;

    install_self(f.launcher, c.own);

    EXPECT_EQ(summary(capture), std::vector<std::string>{c.record});
    // A failure must leave the folder exactly as it was laid out before the call.
    EXPECT_EQ(test::layout_of(f.launcher), *c.before);
  }

  // The launcher folder cannot be created.
  test::write_file(blocked, "a file");
  logging::Capture capture;
  // The folder path runs through a file, so creating it fails; only the prefix is checked, leaving
  // the error text after it free.
  install_self(blocked / "launcher", f.own);
  const auto records = summary(capture);
  ASSERT_EQ(records.size(), 1U);
  EXPECT_TRUE(records[0].starts_with("warn could not install the launcher into the data folder creating " +
                                     (blocked / "launcher").string() + ": "))
      << records[0];
}

}  // namespace
}  // namespace tarn::app
