/*
 * Tests download_to_file through the Download fixture, which serves a reply from a fake service
 * and downloads it into a part file beside the target. A body that matches both the expected size
 * and the SHA-256 ends up as the target, and the part file is gone afterwards. Every failure
 * removes the part file and leaves any previous target as it was. Error texts name the failing
 * step and its path. A part file that cannot be removed is logged once as a warning while the
 * step's own error is returned.
 */
#include "fetch/download.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "fetch/download_fixture.hpp"
#include "http/client.hpp"
#include "install/unremovable.hpp"
#include "logging/capture.hpp"
#include "proto/sha256.hpp"
#include "support/bytes.hpp"
#include "support/fake_reply.hpp"
#include "support/fake_service.hpp"
#include "support/temp_dir.hpp"

namespace tarn::fetch {
namespace {

using namespace std::chrono_literals;
using test::FakeService;
using test::pattern;
using test::Reply;
using test_support::Download;

std::string upper(std::string text) {
  // The cast to unsigned char keeps std::toupper defined for bytes above 0x7F.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST_F(Download, AMatchingBodyBecomesTheTarget) {
  const std::string body = pattern(1024 * 1024 + 3);
  auto done = download(Reply{.body = body}, body.size(), launcher_proto::sha256_hex(body));
  ASSERT_TRUE(done.has_value()) << done.error().display();

  EXPECT_TRUE(test::read_file(target_) == body);
  EXPECT_FALSE(std::filesystem::exists(part_));
  // Progress is reported per chunk written: the reports add up to the body size, and each one is
  // between 1 byte and 64 KiB.
  EXPECT_EQ(std::accumulate(progress_.begin(), progress_.end(), std::uint64_t{0}), body.size());
  for (std::uint64_t n : progress_) {
    EXPECT_GT(n, 0U);
    EXPECT_LE(n, 64U * 1024);
  }
}

// Chunked bodies with large or small chunks and a body ended by the connection closing must all
// give the same bytes.
TEST_F(Download, EveryFramingOfTheBody) {
  const std::string body = pattern(1024 * 1024 + 3);
  const struct {
    const char* name;
    Reply reply;
  } cases[] = {
      {"chunked", Reply{.body = body, .chunked = true, .chunk_size = 100000}},
      {"small chunks", Reply{.body = body, .chunked = true, .chunk_size = 1000}},
      {"ended by the close", Reply{.body = body, .close_delimited = true}},
  };
  for (const auto& c : cases) {
    // The previous case's target is removed so that it cannot pass for this case's result.
    std::filesystem::remove(target_);
    auto done = download(c.reply, body.size(), launcher_proto::sha256_hex(body));
    ASSERT_TRUE(done.has_value()) << c.name << ": " << done.error().display();
    EXPECT_TRUE(test::read_file(target_) == body) << c.name;
  }
}

// Zero bytes still create the target, and no progress is reported for them.
TEST_F(Download, AnEmptyBodyMakesAnEmptyTarget) {
  auto done = download(Reply{}, 0, launcher_proto::sha256_hex(""));
  ASSERT_TRUE(done.has_value()) << done.error().display();
  EXPECT_TRUE(std::filesystem::exists(target_));
  EXPECT_EQ(std::filesystem::file_size(target_), 0U);
  EXPECT_TRUE(progress_.empty());
}

TEST_F(Download, ReplacesAnExistingTargetAndALeftOverPartFile) {
  test::write_file(target_, "the old target");
  test::write_file(part_, pattern(5000));  // longer than the new content
  // The target must read exactly "new", so nothing of the longer leftover may survive into it.
  auto done = download(Reply{.body = "new"}, 3, launcher_proto::sha256_hex("new"));
  ASSERT_TRUE(done.has_value()) << done.error().display();
  EXPECT_EQ(test::read_file(target_), "new");
  EXPECT_FALSE(std::filesystem::exists(part_));
}

// Every failure removes the part file and leaves the target as it was.
TEST_F(Download, FailuresLeaveTheTargetAlone) {
  const std::string body = pattern(1000);
  const std::string digest = launcher_proto::sha256_hex(body);
  const std::string big = pattern(300 * 1024);

  const std::string gzip = test::gzip(body);
  // Display texts are compared only up to the expected prefix, since interruption messages end
  // with the transport's own error. A digest given in upper case is not matched against the
  // computed lower-case hex. An announced length of 999 ends the body at 999 bytes, while 1001
  // fails the read as an interruption after all 1000 bytes.
  const struct {
    const char* name;
    Reply reply;
    std::uint64_t size;
    std::string sha256;
    std::string display;
    // Only the stall case shortens this, so that its stalled read ends within half a second.
    std::chrono::milliseconds timeout = 30s;
  } cases[] = {
      {"one byte too many", Reply{.body = body}, 999, digest, "wrong size: expected 999 bytes, got 1000"},
      {"one byte too few", Reply{.body = body.substr(0, 999)}, 1000, digest,
       "wrong size: expected 1000 bytes, got 999"},
      {"wrong digest", Reply{.body = body}, 1000, std::string(64, '0'),
       "wrong SHA-256: expected " + std::string(64, '0') + ", got " + digest},
      {"digest in upper case", Reply{.body = body}, 1000, upper(digest),
       "wrong SHA-256: expected " + upper(digest) + ", got " + digest},
      {"connection cut", Reply{.body = body, .cut_after = 600}, 1000, digest,
       "download interrupted after 600 of 1000 bytes: "},
      {"connection stalls", Reply{.body = big, .stall_after = 100 * 1024}, big.size(), digest,
       "download interrupted after 102400 of 307200 bytes: ", 500ms},
      {"shorter length announced", Reply{.body = body, .content_length = 999}, 1000, digest,
       "wrong size: expected 1000 bytes, got 999"},
      {"longer length announced", Reply{.body = body, .content_length = 1001}, 1000, digest,
       "download interrupted after 1000 of 1000 bytes: "},
      {"closed early", Reply{.body = body.substr(0, 999), .close_delimited = true}, 1000, digest,
       "wrong size: expected 1000 bytes, got 999"},
      {"chunked, cut", Reply{.body = body, .chunked = true, .chunk_size = 100, .cut_after = 500}, 1000,
       digest, "download interrupted after "},
      // Never decoded: the bytes as sent are what the digest covers.
      {"compressed", Reply{.body = gzip, .headers = {{"content-encoding", "gzip"}}}, 1000, digest,
       "wrong size: expected 1000 bytes, got " + std::to_string(gzip.size())},
      {"compressed, same size", Reply{.body = gzip, .headers = {{"content-encoding", "gzip"}}}, gzip.size(),
       digest, "wrong SHA-256: expected " + digest + ", got " + launcher_proto::sha256_hex(gzip)},
  };
  for (const auto& c : cases) {
    // The target is rewritten before each case, so every failure is checked against the same old
    // content.
    test::write_file(target_, "the old target");
    auto done = download(c.reply, c.size, c.sha256, c.timeout);
    ASSERT_FALSE(done.has_value()) << c.name;
    EXPECT_EQ(done.error().display().substr(0, c.display.size()), c.display) << c.name;
    EXPECT_EQ(test::read_file(target_), "the old target") << c.name;
    EXPECT_FALSE(std::filesystem::exists(part_)) << c.name;
  }
}

// The expected size is 200 KiB while the reply sends 1 MiB. The size is checked as each chunk
// arrives, not after the whole body.
TEST_F(Download, ALongBodyIsCutOffBeforeTheChunkIsKept) {
  const std::string big = pattern(1024 * 1024);
  const std::uint64_t size = 200 * 1024;
  auto done = download(Reply{.body = big}, size, launcher_proto::sha256_hex(big.substr(0, size)));
  ASSERT_FALSE(done.has_value());
  const auto* wrong = std::get_if<FetchError::WrongSize>(&done.error().kind);
  ASSERT_NE(wrong, nullptr) << done.error().display();
  EXPECT_EQ(wrong->expected, size);
  EXPECT_GT(wrong->got, size);
  // With a size of 204800, got lands above 204800 and at most at 270336, one 64 KiB chunk beyond
  // the limit.
  EXPECT_LE(wrong->got, size + 64 * 1024);
  // The chunk that went past the size was neither counted as progress nor kept.
  EXPECT_LE(std::accumulate(progress_.begin(), progress_.end(), std::uint64_t{0}), size);
  EXPECT_FALSE(std::filesystem::exists(part_));
  EXPECT_FALSE(std::filesystem::exists(target_));
}

TEST_F(Download, CreatesTheMissingFolders) {
  // Both folders, a and b, are missing and must be created before the part file is written.
  part_ = dir_ / "a" / "b" / "target.part";
  target_ = dir_ / "a" / "b" / "target";
  auto done = download(Reply{.body = "x"}, 1, launcher_proto::sha256_hex("x"));
  ASSERT_TRUE(done.has_value()) << done.error().display();
  EXPECT_EQ(test::read_file(target_), "x");
}

TEST_F(Download, FileSystemFailuresNameTheirStepAndPath) {
  const std::string digest = launcher_proto::sha256_hex("x");
  test::write_file(dir_ / "a-file", "not a folder");

  // The target is a folder that is not empty: the rename cannot replace it.
  auto renamed = download(Reply{.body = "x"}, 1, digest);
  // The first download makes the target a regular file. It is then replaced by a non-empty folder,
  // so the second download's final rename fails.
  ASSERT_TRUE(renamed.has_value());
  std::filesystem::remove(target_);
  test::write_file(target_ / "inside", "kept");
  auto blocked = download(Reply{.body = "x"}, 1, digest);
  ASSERT_FALSE(blocked.has_value());
  // rfind with position 0 returns 0 only when the text begins with the step and the path.
  EXPECT_EQ(blocked.error().display().rfind("renaming " + part_.string() + ": ", 0), 0U)
      << blocked.error().display();
  EXPECT_EQ(test::read_file(target_ / "inside"), "kept");
  EXPECT_FALSE(std::filesystem::exists(part_));

  // The part file's folder cannot be created. The part file never existed, so there is nothing
  // to report about removing it.
  part_ = dir_ / "a-file" / "sub" / "target.part";
  logging::Capture capture;
  auto uncreatable = download(Reply{.body = "x"}, 1, digest);
  ASSERT_FALSE(uncreatable.has_value());
  EXPECT_EQ(uncreatable.error().display().rfind("creating " + (dir_ / "a-file" / "sub").string() + ": ", 0),
            0U)
      << uncreatable.error().display();
  // No warning is logged, since the part file was never created.
  EXPECT_TRUE(capture.with_message("could not remove partial download").empty());
}

// A leftover that cannot be removed can neither be replaced by the part file nor removed after.
TEST_F(Download, APartFileThatCannotBeRemovedIsLoggedAndTheStepsErrorReturned) {
  // Both leftovers sit at the part file's path: an immutable file, or a folder with an entry in
  // it. Each makes creating the part file fail, and the cleanup afterwards fails too.
  const struct {
    const char* name;
    bool pinned;  // an immutable file; otherwise a folder that is not empty
  } cases[] = {{"a folder", false}, {"an immutable file", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<test::Unremovable> pinned;
    if (c.pinned) {
      test::write_file(part_, "left over");
      pinned = test::Unremovable::make(part_);
      // Where the platform cannot pin a file, this case is skipped rather than failed.
      if (!pinned || !pinned->immutable()) continue;  // no way to pin a file here
    } else {
      test::write_file(part_ / "occupant", "x");
    }
    logging::Capture capture;

    auto done = download(Reply{.body = "x"}, 1, launcher_proto::sha256_hex("x"));
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().display().rfind("creating " + part_.string() + ": ", 0), 0U)
        << done.error().display();

    // Exactly one warning is expected, under the "tarn_launcher::fetch" target, with the part file
    // as its path field and some error field.
    const auto records = capture.with_message("could not remove partial download");
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].level, logging::Level::kWarn);
    EXPECT_EQ(records[0].target, "tarn_launcher::fetch");
    EXPECT_EQ(records[0].field("path"), part_.string());
    EXPECT_TRUE(records[0].field("error").has_value());
    EXPECT_FALSE(std::filesystem::exists(target_));
    // The pin is released before remove_all, so the next case starts without a leftover.
    pinned.reset();
    std::filesystem::remove_all(part_);
  }
}

}  // namespace
}  // namespace tarn::fetch
