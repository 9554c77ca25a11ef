/*
 * Checks where the launcher keeps its data and which service address it uses, by setting
 * environment variables around calls to the path functions. With only LOCALAPPDATA set, each path
 * lies in a folder named tarn beneath it. When no folder variable is set, every function fails
 * with a DataFolder error, and when the folder cannot be made the error is Io, carrying the
 * system's message. Only the tarn folder itself is created, and it is created again if removed, so
 * subfolder paths are returned without existing on disk.
 */
#include "proto/paths.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "support/temp_dir.hpp"
#include "tarn/config.hpp"

namespace tarn::launcher_proto {
namespace {

namespace fs = std::filesystem;

// Points the local application data folder at `local` (nullptr: nowhere at all).
struct DataHome {
  // Clears XDG_DATA_HOME and HOME, so the only folder the path code can use is the one given here.
  explicit DataHome(const char* local)
      : local_("LOCALAPPDATA", local), xdg_("XDG_DATA_HOME", nullptr), home_("HOME", nullptr) {}
  test::ScopedEnv local_;
  test::ScopedEnv xdg_;
  test::ScopedEnv home_;
};

TEST(DataFolder, WithoutAnyFolderEveryPathFails) {
  DataHome none(nullptr);
  // All six functions go through one function-pointer type, so they share a no-argument signature.
  for (auto path_of : {data_dir, files_dir, builds_dir, current_file, launcher_dir, lock_file}) {
    auto path = path_of();
    ASSERT_FALSE(path);
    EXPECT_TRUE(std::holds_alternative<ProtoError::DataFolder>(path.error().kind));
    EXPECT_EQ(path.error().display(), "no LOCALAPPDATA / HOME");
  }
  auto paths = InstallPaths::from_data_dir();
  ASSERT_FALSE(paths);
  EXPECT_EQ(paths.error().display(), "no LOCALAPPDATA / HOME");
}

TEST(DataFolder, CreatesOnlyTheDataFolderAndAgainAfterItWasRemoved) {
  test::TempDir temp;
  // The parents do not exist yet; the path is passed to the environment as UTF-8 text.
  const fs::path local = temp / "Local" / "AppData";  // missing parents are created too
  DataHome home(test::utf8_text(local).c_str());
  const fs::path data = local / "tarn";

  auto paths = InstallPaths::from_data_dir();
  ASSERT_TRUE(paths) << paths.error().display();
  // Files, builds and the current-build file all derive from the same tarn folder.
  EXPECT_EQ(*paths, (InstallPaths{data / "files", data / "builds", data / "current.txt"}));
  EXPECT_EQ(launcher_dir().value(), data / "launcher");
  EXPECT_EQ(lock_file().value(), data / "launcher.lock");
  EXPECT_TRUE(fs::is_directory(data));
  // Asking for the paths creates no subfolders or files inside the data folder.
  EXPECT_TRUE(fs::is_empty(data));

  fs::remove_all(data);
  // The folder was removed, so this call must create it again before returning.
  EXPECT_EQ(builds_dir().value(), data / "builds");
  EXPECT_TRUE(fs::is_directory(data));
  EXPECT_TRUE(fs::is_empty(data));
  EXPECT_EQ(data_dir().value(), data);
}

TEST(DataFolder, AFileInTheWayIsAnIoError) {
  test::TempDir temp;
  // A plain file named tarn blocks the folder from being made, which is why the error is Io and
  // not DataFolder.
  test::write_file(temp / "tarn", "not a folder");
  DataHome home(test::utf8_text(temp.path()).c_str());
  auto paths = InstallPaths::from_data_dir();
  ASSERT_FALSE(paths);
  const auto* io = std::get_if<ProtoError::Io>(&paths.error().kind);
  ASSERT_NE(io, nullptr) << paths.error().display();
  // The Io error displays exactly the system error's message, with nothing added.
  EXPECT_EQ(paths.error().display(), io->error.message());
  EXPECT_FALSE(current_file());
}

TEST(DataFolder, ConcurrentFirstCallsAllSucceed) {
  test::TempDir temp;
  DataHome home(test::utf8_text(temp / "fresh").c_str());
  // ints instead of bool, because vector<bool> packs bits and eight threads writing neighbouring
  // bits would race.
  std::vector<int> ok(8, 0);
  {
    // Each jthread joins when this block ends, so every slot is written before the check.
    std::vector<std::jthread> threads;
    for (int& slot : ok) threads.emplace_back([&slot] { slot = data_dir().has_value() ? 1 : 0; });
  }
  EXPECT_EQ(ok, std::vector<int>(8, 1));
}

TEST(ProtoErrorDisplay, JsonErrorShowsItsPositionWhenItHasOne) {
  // Line and column both 0 mean no position, so no suffix is added.
  EXPECT_EQ((ProtoError{ProtoError::Json{json::Error{"trailing characters", 0, 0}}}.display()),
            "trailing characters");
  EXPECT_EQ((ProtoError{ProtoError::Json{json::Error{"trailing characters", 3, 17}}}.display()),
            "trailing characters at line 3 column 17");
}

TEST(BaseUrl, VariableOrBuiltInWithoutTrailingSlashes) {
  // The fallback is the built-in address with its trailing slashes removed.
  std::string builtin(config::kServiceUrl);
  while (!builtin.empty() && builtin.back() == '/') builtin.pop_back();
  struct Case {
    const char* value;
    std::string expected;
  };
  // Unset, empty or blank values, including Unicode spaces, and text that is not valid UTF-8 all
  // fall back. Any other value is used as it is, with only trailing slashes removed, so
  // surrounding spaces stay and "///" becomes empty.
  const Case cases[] = {
      {nullptr, builtin},
      {"", builtin},
      {" \t\r\n ", builtin},
      {"\xC2\xA0\xE3\x80\x80", builtin},  // no-break and ideographic spaces only
      {"http://127.0.0.1:8080/\xFF", builtin},
      {"http://127.0.0.1:8080///", "http://127.0.0.1:8080"},
      {"https://example.test/api/", "https://example.test/api"},
      {" https://example.test/ ", " https://example.test/ "},
      {"///", ""},
      {"\xE3\x80\x80x", "\xE3\x80\x80x"},
      {"anything at all", "anything at all"},
  };
  for (const Case& c : cases) {
    test::ScopedEnv url("TARN_LAUNCHER_URL", c.value);
    EXPECT_EQ(base_url(), c.expected) << (c.value == nullptr ? "(unset)" : c.value);
  }
}

}  // namespace
}  // namespace tarn::launcher_proto
