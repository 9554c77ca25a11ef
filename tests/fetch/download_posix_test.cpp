// Download failures that only POSIX can provoke for real: a file size limit, a failing flush, and
// links planted where the part file goes.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "fetch/download_fixture.hpp"
#include "platform/sync_faults.hpp"
#include "proto/sha256.hpp"
#include "support/bytes.hpp"
#include "support/temp_dir.hpp"

namespace tarn::fetch {
namespace {

using test::pattern;
using test::Reply;
using test_support::Download;

// While alive, this process may write no byte to any file: writes fail with "file too large"
// instead of raising the signal that would end the process.
class NoFileGrowth {
 public:
  NoFileGrowth() {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoFileGrowth() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  NoFileGrowth(const NoFileGrowth&) = delete;
  NoFileGrowth& operator=(const NoFileGrowth&) = delete;

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

// The system refuses a step: a file size limit of nothing refuses the write, a failing flush the
// flush. Nothing is renamed before the flush.
TEST_F(Download, WriteAndFlushFailuresNameThePartFile) {
  const struct {
    const char* what;
    std::function<std::shared_ptr<void>()> refuse;
  } cases[] = {
      {"writing", [] { return std::make_shared<NoFileGrowth>(); }},
      {"flushing", [] { return std::make_shared<test::SyncFaults>(nullptr, std::errc::io_error); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::expected<void, FetchError> done;
    {
      const auto refusal = c.refuse();
      done = download(Reply{.body = "x"}, 1, launcher_proto::sha256_hex("x"));
    }
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().display().rfind(std::string(c.what) + " " + part_.string() + ": ", 0), 0U)
        << done.error().display();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target_)));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(part_)));
  }
}

// Whatever a leftover part file is, the download writes a new file of its own: a link or a hard
// link planted there never carries the bytes out of the folder, and what it leads to stays as it was.
TEST_F(Download, ALeftoverPartFileIsReplacedWithoutFollowingIt) {
  namespace fs = std::filesystem;
  test::TempDir elsewhere;
  test::write_file(elsewhere / "precious", "keep");
  const struct {
    const char* name;
    void (*plant)(const fs::path& at, const fs::path& elsewhere);
  } cases[] = {
      {"a link to a file", [](const fs::path& at, const fs::path& out) { fs::create_symlink(out / "precious", at); }},
      {"a dangling link", [](const fs::path& at, const fs::path& out) { fs::create_symlink(out / "made", at); }},
      {"a link to a folder", [](const fs::path& at, const fs::path& out) { fs::create_directory_symlink(out, at); }},
      {"a hard link", [](const fs::path& at, const fs::path& out) { fs::create_hard_link(out / "precious", at); }},
  };
  const std::string body = pattern(100 * 1024);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(target_);
    fs::create_directories(part_.parent_path());
    c.plant(part_, elsewhere.path());

    auto done = download(Reply{.body = body}, body.size(), launcher_proto::sha256_hex(body));

    ASSERT_TRUE(done.has_value()) << done.error().display();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target_)));
    EXPECT_EQ(fs::hard_link_count(target_), 1U);
    EXPECT_TRUE(test::read_file(target_) == body);
    EXPECT_EQ(test::read_file(elsewhere / "precious"), "keep");
    EXPECT_FALSE(fs::exists(elsewhere / "made"));
    EXPECT_FALSE(fs::exists(elsewhere / "target.part"));
  }
}

}  // namespace
}  // namespace tarn::fetch
