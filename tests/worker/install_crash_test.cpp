// An install killed anywhere leaves a data folder that the next install can trust: current.txt
// names nothing or a complete build, every store file holds what its name says, and a fresh
// install succeeds without leftovers. The install runs in a child process that reports every
// window message on a pipe; the test kills it at chosen messages or as folders appear, never
// after a timed sleep.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "build_rig.hpp"
#include "install/store.hpp"
#include "install/verify.hpp"
#include "proto/sha256.hpp"
#include "support/temp_dir.hpp"

namespace tarn::worker {
namespace {

namespace fs = std::filesystem;

// The child; its output is read until the test decides to kill it or the pipe ends.
class Child {
 public:
  explicit Child(std::vector<std::string> arguments) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv;
      for (auto& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fdopen(fds[0], "r");
  }
  ~Child() {
    kill();
    if (out_ != nullptr) std::fclose(out_);
  }

  // The next line, or none at the end of the output.
  std::optional<std::string> line() {
    char buffer[4096];
    if (std::fgets(buffer, sizeof buffer, out_) == nullptr) return std::nullopt;
    return std::string(buffer);
  }

  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

test::Files many_files() {
  test::Files files;
  for (int i = 0; i < 120; ++i) {
    // Every tenth file repeats an earlier one's content, so some digests are shared.
    const int content = i % 10 == 9 ? i - 5 : i;
    files.emplace_back(
        fmt::format("data/{}/file-{}.bin", i % 7, i),
        std::string(static_cast<std::size_t>(1024 + 13 * content), static_cast<char>('a' + content % 26)));
  }
  files.insert(files.begin(), {"game.exe", "the game"});
  return files;
}

void expect_consistent(const fs::path& data, const launcher_proto::BuildManifest& manifest) {
  if (const auto current = install::read_build_id(data / "current.txt")) {
    EXPECT_EQ(*current, manifest.build_id);
    for (const auto& entry : manifest.files)
      EXPECT_TRUE(install::verify_file(data / "builds" / *current / entry.path, entry, {})) << entry.path;
  }
  if (!fs::exists(data / "files")) return;
  for (const auto& entry : fs::directory_iterator(data / "files")) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".part")) continue;
    EXPECT_EQ(launcher_proto::sha256_hex(test::read_file(entry.path())), name);
  }
}

struct CrashTest : ::testing::Test {
  CrashTest() {
    manifest = rig.publish("b-1", many_files());
    token = rig.service.open_session();
  }

  Child start(const fs::path& data) {
    return Child({TARN_INSTALL_CHILD, rig.service.url(), rig.service.public_key(), data.string(), token});
  }

  // Installs into `data` in this process: it must succeed and leave nothing behind.
  void expect_fresh_install_succeeds(const fs::path& data) {
    const launcher_proto::InstallPaths paths{
        .files = data / "files", .builds = data / "builds", .current = data / "current.txt"};
    ASSERT_TRUE(rig.rig.worker.install(manifest, paths, {}));
    EXPECT_EQ(install::read_build_id(paths.current), "b-1");
    for (const auto& entry : fs::directory_iterator(paths.files))
      EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << entry.path();
    for (const auto& entry : fs::directory_iterator(paths.builds))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp-")) << entry.path();
  }

  test::BuildRig rig;
  launcher_proto::BuildManifest manifest;
  std::string token;
};

TEST_F(CrashTest, KilledAtAnyReportedMessage) {
  // A full run first, to spread the kill points over its messages.
  std::size_t total = 0;
  {
    test::TempDir data;
    Child child = start(data.path());
    while (child.line()) ++total;
    expect_consistent(data.path(), manifest);
    ASSERT_EQ(install::read_build_id(data.path() / "current.txt"), "b-1");
  }
  ASSERT_GT(total, 100U);
  std::vector<std::size_t> points{1, 5, 6, total / 4, total / 2, total - 6, total - 5, total - 4, total - 3};
  for (const std::size_t point : points) {
    SCOPED_TRACE(fmt::format("killed after message {} of {}", point, total));
    test::TempDir data;
    {
      Child child = start(data.path());
      for (std::size_t read = 0; read < point && child.line(); ++read) {
      }
      child.kill();
    }
    expect_consistent(data.path(), manifest);
    expect_fresh_install_succeeds(data.path());
  }
}

TEST_F(CrashTest, KilledAsTheBuildMovesIntoPlace) {
  for (const char* appears : {"builds/.tmp-b-1", "builds/b-1", "builds/b-1.manifest.json", "current.txt"}) {
    SCOPED_TRACE(fmt::format("killed once {} appeared", appears));
    test::TempDir data;
    {
      Child child = start(data.path());
      // Drains the child's output so it never blocks on a full pipe; tells when the child ended.
      std::atomic<bool> ended = false;
      std::thread drain([&] {
        while (child.line()) {
        }
        ended = true;
      });
      while (!ended && !fs::exists(data.path() / appears))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      child.kill();
      drain.join();
    }
    expect_consistent(data.path(), manifest);
    expect_fresh_install_succeeds(data.path());
  }
}

}  // namespace
}  // namespace tarn::worker
