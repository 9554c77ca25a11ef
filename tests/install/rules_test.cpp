/*
 * Checks the naming and manifest rules with table-driven cases: which build ids are plain folder
 * names, which relative paths stay inside their folder, alone and joined by a FolderJoin, and
 * which manifests validate_manifest refuses. Failures are compared by their BadManifest text, so
 * the check order and the quoting of bad values are fixed by these cases. The Windows name rules
 * are run against the POSIX ones on the same paths.
 */
#include "install/rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "install/build_fixtures.hpp"
#include "proto/debug_quote.hpp"

namespace tarn::install {
namespace {

namespace fs = std::filesystem;
using launcher_proto::BuildManifest;
using namespace std::string_literals;

// Valid ids are 1 to 128 ASCII letters, digits, dots, plus, minus and underscore, not starting
// with a dot; a trailing dot passes.
TEST(BuildIdRule, AcceptsOnlyPlainFolderNames) {
  struct Case {
    std::string id;
    bool valid;
  };
  const Case cases[] = {
      {"a", true},
      {std::string(128, 'x'), true},
      {std::string(129, 'x'), false},
      {"", false},
      {".hidden", false},
      {".", false},
      {"..", false},
      {"a.", true},
      {"v1.2.3+build-7_rc", true},
      {"Z9", true},
      {"a b", false},
      {" a", false},
      {"a/b", false},
      {"a\\b", false},
      {"a:b", false},
      {"caf\xc3\xa9", false},
      {"a\0b"s, false},
  };
  // debug_quoted makes NUL and other hidden bytes visible in a failure message.
  for (const Case& c : cases) EXPECT_EQ(valid_build_id(c.id), c.valid) << launcher_proto::debug_quoted(c.id);
}

// Refused: empty paths, absolute or drive paths, any backslash or colon, empty components from
// doubled or trailing slashes, '.' or '..' as a whole component, and NUL. Names merely containing
// dots, like ... or ..a, pass.
TEST(SafeRelativePath, RefusesEveryWayOutOfItsFolder) {
  struct Case {
    std::string path;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"game.exe", fs::path("game.exe")},
      {"data/level1.pak", fs::path("data") / "level1.pak"},
      {"a/.../b", fs::path("a") / "..." / "b"},
      {"..a/b..", fs::path("..a") / "b.."},
      {"with blank/\xc3\xa9t\xc3\xa9", fs::path("with blank") / fs::path(u8"\u00e9t\u00e9")},
      {"", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"a\\b", std::nullopt},
      {"..\\b", std::nullopt},
      {"C:/Windows", std::nullopt},
      {"a:b", std::nullopt},
      {"a//b", std::nullopt},
      {"a/", std::nullopt},
      {"/", std::nullopt},
      {".", std::nullopt},
      {"./a", std::nullopt},
      {"a/./b", std::nullopt},
      {"..", std::nullopt},
      {"../a", std::nullopt},
      {"a/../b", std::nullopt},
      {"a/..", std::nullopt},
      {"a/..\0/b"s, std::nullopt},
      {"a\0b"s, std::nullopt},
  };
  const fs::path base = fs::path("/data") / "builds" / "b1";
  FolderJoin in_base(base);  // one joiner for every case: nothing of an earlier path may remain
  for (const Case& c : cases) {
    const std::optional<fs::path> got = safe_relative_path(c.path);
    EXPECT_EQ(got, c.expected) << launcher_proto::debug_quoted(c.path);
    const std::optional<fs::path> joined = in_base(c.path);
    EXPECT_EQ(joined, c.expected ? std::optional(base / *c.expected) : std::nullopt)
        << launcher_proto::debug_quoted(c.path);
    if (joined) {
      // fs::path equality compares element by element, so the native strings are compared too, to
      // catch a differing separator.
      EXPECT_EQ(joined->native(), (base / *c.expected).native());
      // Appending an empty element gives base a trailing separator, so a sibling such as
      // /data/builds/b1x would fail this prefix check.
      EXPECT_TRUE(joined->lexically_normal().native().starts_with((base / "").lexically_normal().native()))
          << *joined;
    }
  }
}

// Two entries share content and so one digest, and the exe is among the paths; each case spoils
// one part of this.
BuildManifest sound_manifest() {
  return test::manifest_of("b-1", 7,
                           {test::entry_for("game.exe", "exe"), test::entry_for("data/a.pak", "a"),
                            test::entry_for("data/copy-of-a.pak", "a")});
}

// Gives "" on success and the BadManifest text otherwise; any other error kind shows as its
// display behind a marker, so the mismatch is readable.
std::string failure_of(const BuildManifest& manifest, NameRules rules = kSystemNameRules) {
  const auto result = validate_manifest(manifest, rules);
  if (result) return "";
  const auto* bad = std::get_if<InstallError::BadManifest>(&result.error().kind);
  return bad != nullptr ? bad->text : "not BadManifest: " + result.error().display();
}

TEST(ValidateManifest, AcceptsASoundManifestWhateverItsFreeFields) {
  BuildManifest m = sound_manifest();
  m.version = "";
  m.channel = "\n";
  m.notes = "\"anything\"";
  m.created = 0;
  m.files[1].size = UINT64_MAX;  // sizes are not examined; two paths share one digest
  EXPECT_TRUE(validate_manifest(m));
}

// The build id is checked before the exe, and the exe's safety before its presence among the
// paths, matched byte for byte. Entries are then checked in turn, path before digest.
TEST(ValidateManifest, ReportsTheFirstFailureInCheckOrder) {
  struct Case {
    const char* name;
    void (*spoil)(BuildManifest&);
    std::string text;
  };
  const Case cases[] = {
      {"empty id", [](BuildManifest& m) { m.build_id = ""; }, R"(build id "")"},
      // The id wins over a bad exe; the quoted form escapes what would not show.
      {"escaped id",
       [](BuildManifest& m) {
         m.build_id = "a\"b\\c\td\0\x01"s;
         m.exe = "/abs";
       },
       R"(build id "a\"b\\c\td\0\u{1}")"},
      {"unsafe exe", [](BuildManifest& m) { m.exe = "../game.exe"; }, R"(exe "../game.exe")"},
      {"exe in other case", [](BuildManifest& m) { m.exe = "Game.exe"; },
       R"(exe "Game.exe" is not one of the files)"},
      {"no files at all", [](BuildManifest& m) { m.files.clear(); },
       R"(exe "game.exe" is not one of the files)"},
      // Within an entry the path is checked first, then the digest.
      {"unsafe path",
       [](BuildManifest& m) {
         m.files[1].path = "data\\a.pak";
         m.files[1].sha256 = "x";
       },
       R"(path "data\\a.pak")"},
      {"upper-case digest",
       [](BuildManifest& m) {
         // Digests must be lowercase hex: the upper-case form of a good digest is refused.
         m.files[1].sha256 = "CA978112CA1BBDCAFAC231B39A23DC4DA786EFF8147C4E72B9807785AFEE48BB";
       },
       R"(hash "CA978112CA1BBDCAFAC231B39A23DC4DA786EFF8147C4E72B9807785AFEE48BB" of data/a.pak)"},
      {"short digest", [](BuildManifest& m) { m.files[2].sha256.pop_back(); },
       R"(hash "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48b" of data/copy-of-a.pak)"},
      // Entries are checked in order: a duplicate before a later bad digest.
      {"duplicate path",
       [](BuildManifest& m) {
         m.files[2].path = "data/a.pak";
         m.files.push_back(test::entry_for("z", "z"));
         m.files.back().sha256 = "nope";
       },
       "duplicate path data/a.pak"},
  };
  for (const Case& c : cases) {
    BuildManifest m = sound_manifest();
    c.spoil(m);
    EXPECT_EQ(failure_of(m), c.text) << c.name;
  }
}

// What Windows cannot hold, or takes for one file, is refused there and left alone elsewhere.
TEST(ValidateManifest, WindowsNameRulesApplyOnlyForWindows) {
  struct Case {
    std::string path;  // replaces data/copy-of-a.pak
    std::string on_windows;
  };
  // Windows refuses device names in any case and any component, characters like ? and controls,
  // and components ending in a dot or blank. It folds case, so DATA/A.PAK repeats data/a.pak. com0
  // and non-ASCII pass.
  const Case cases[] = {
      {"data/con.pak", R"(path "data/con.pak")"},
      {"Lpt9/readme", R"(path "Lpt9/readme")"},
      {"data/a?.pak", R"(path "data/a?.pak")"},
      {"data/trailing.", R"(path "data/trailing.")"},
      {"data /x", R"(path "data /x")"},
      {"tab\there", R"(path "tab\there")"},
      {"DATA/A.PAK", "duplicate path DATA/A.PAK"},
      {"Game.EXE", "duplicate path Game.EXE"},
      {"data/consoles.pak", ""},
      {"data/com0", ""},
      {"data/\xC3\xA9t\xC3\xA9", ""},
  };
  for (const Case& c : cases) {
    BuildManifest m = sound_manifest();
    m.files[2].path = c.path;
    EXPECT_EQ(failure_of(m, NameRules::kWindows), c.on_windows) << launcher_proto::debug_quoted(c.path);
    EXPECT_EQ(failure_of(m, NameRules::kPosix), "") << launcher_proto::debug_quoted(c.path);
  }
  // Letter case folds beyond ASCII too.
  BuildManifest m = sound_manifest();
  // É differs from é outside ASCII, so a duplicate here shows the Windows fold covers more than
  // ASCII.
  m.files.push_back(test::entry_for("data/\xC3\xA9t\xC3\xA9", "e"));
  m.files.push_back(test::entry_for("data/\xC3\x89T\xC3\x89", "E"));
  EXPECT_EQ(failure_of(m, NameRules::kWindows), "duplicate path data/\xC3\x89T\xC3\x89");
  EXPECT_EQ(failure_of(m, NameRules::kPosix), "");
}

TEST(ValidateManifest, ErrorDisplaysAsAnUnusableManifest) {
  BuildManifest m = sound_manifest();
  m.exe = "C:/game.exe";
  const auto result = validate_manifest(m);
  ASSERT_FALSE(result);
  // The display puts the BadManifest text behind a fixed prefix.
  EXPECT_EQ(result.error().display(), R"(the manifest is not usable: exe "C:/game.exe")");
}

}  // namespace
}  // namespace tarn::install
