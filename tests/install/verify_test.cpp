/*
 * Tests the install verification helpers. verify_file compares the size before hashing and reports
 * progress once per chunk read. build_complete accepts a build when each manifest file is present
 * at its size. damaged_files and files_to_fetch return EntryWalks that look at the disk only as
 * they are pulled. The BuildFolder fixture describes four files, two of them with the same
 * content, under a temporary data folder with a builds subfolder and a files store.
 */
#include "install/verify.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/build_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace tarn::install {
namespace {

namespace fs = std::filesystem;
using launcher_proto::FileEntry;

// Paths of the entries a walk yields, pulled to its end.
std::vector<std::string> paths_of(EntryWalk walk) {
  std::vector<std::string> paths;
  for (const FileEntry& entry : walk) paths.push_back(entry.path);
  return paths;
}

TEST(VerifyFile, ComparesSizeFirstThenTheWholeDigest) {
  test::TempDir dir;
  const std::string big(2 * 262144 + 1000, 'q');  // three chunks: 256 KiB, 256 KiB and the rest
  test::write_file(dir / "big", big);
  test::write_file(dir / "empty", "");
  test::write_file(dir / "same-size", std::string(big.size(), 'x'));
  test::write_file(dir / "short", "qqq");
  fs::create_directory(dir / "folder");

  const FileEntry big_entry = test::entry_for("big", big);
  FileEntry upper = big_entry;
  // An upper-cased hex digest is expected to fail, so the digest comparison is case-sensitive.
  for (char& c : upper.sha256) c = static_cast<char>(std::toupper(c));

  struct Case {
    const char* name;
    fs::path path;
    FileEntry entry;
    bool ok;
    std::vector<std::uint64_t> chunks;  // progress calls expected
  };
  // Progress calls appear only where the size already matches: a wrong size, a missing path or a
  // folder fails before any read, and the empty file matches without a single call.
  const Case cases[] = {
      {"matches", dir / "big", big_entry, true, {262144, 262144, 1000}},
      {"empty file", dir / "empty", test::entry_for("empty", ""), true, {}},
      {"same size, other content", dir / "same-size", big_entry, false, {262144, 262144, 1000}},
      {"digest in upper case", dir / "big", upper, false, {262144, 262144, 1000}},
      {"other size: never read", dir / "short", big_entry, false, {}},
      {"missing", dir / "missing", big_entry, false, {}},
      {"a folder", dir / "folder", test::entry_for("folder", ""), false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint64_t> chunks;
    EXPECT_EQ(verify_file(c.path, c.entry, [&](std::uint64_t n) { chunks.push_back(n); }), c.ok) << c.name;
    EXPECT_EQ(chunks, c.chunks) << c.name;
  }
  EXPECT_TRUE(verify_file(dir / "big", big_entry, {}));  // progress is optional
}

class BuildFolder : public ::testing::Test {
 protected:
  // Path and content of each file; two paths share one content.
  const std::vector<std::pair<std::string, std::string>> contents = {
      {"game.exe", "exe"}, {"data/a.pak", "aaaa"}, {"data/b.pak", "bb"}, {"data/again.pak", "aaaa"}};
  test::TempDir data;
  fs::path builds = data / "builds";
  fs::path store = data / "files";
  // Built by calling entries() during construction; this works only because contents is declared
  // above it and is already initialized, just as data comes before builds and store, which use it.
  launcher_proto::BuildManifest manifest = test::manifest_of("b-1", 1, entries());

  std::vector<FileEntry> entries() const {
    std::vector<FileEntry> out;
    for (const auto& [path, content] : contents) out.push_back(test::entry_for(path, content));
    return out;
  }
  void install_files() {
    for (const auto& [path, content] : contents) test::write_file(builds / "b-1" / path, content);
  }
};

TEST_F(BuildFolder, CompleteMeansEveryFileAtItsSize) {
  install_files();
  EXPECT_TRUE(build_complete(manifest, builds));

  test::write_file(builds / "b-1" / "data" / "b.pak", "xx");  // right size, wrong content: not hashed
  EXPECT_TRUE(build_complete(manifest, builds));

  launcher_proto::BuildManifest no_files = manifest;
  no_files.files.clear();
  EXPECT_TRUE(build_complete(no_files, builds));

  struct Case {
    const char* name;
    void (*spoil)(launcher_proto::BuildManifest&, const fs::path& folder);
  };
  const Case cases[] = {
      {"missing file", [](auto&, const fs::path& f) { fs::remove(f / "data" / "b.pak"); }},
      {"other size", [](auto&, const fs::path& f) { test::write_file(f / "data" / "b.pak", "b"); }},
      {"folder in place of a file",
       [](auto&, const fs::path& f) {
         fs::remove(f / "data" / "b.pak");
         fs::create_directory(f / "data" / "b.pak");
       }},
      {"unsafe path", [](auto& m, const fs::path&) { m.files[1].path = "data/../data/a.pak"; }},
      {"id outside the builds folder", [](auto& m, const fs::path&) { m.build_id = "../builds/b-1"; }},
  };
  // Each case starts from a fresh install and its own copy of the manifest, so one spoilt file or
  // field never carries over into the next. The last two cases spoil only the manifest:
  // data/../data/a.pak and ../builds/b-1 resolve to files that are in place at the right size, yet
  // both are refused.
  for (const Case& c : cases) {
    fs::remove_all(builds);
    install_files();
    launcher_proto::BuildManifest m = manifest;
    c.spoil(m, builds / "b-1");
    EXPECT_FALSE(build_complete(m, builds)) << c.name;
  }
}

TEST_F(BuildFolder, DamagedFilesYieldsWhatDoesNotVerify) {
  install_files();
  test::write_file(builds / "b-1" / "data" / "b.pak", "xx");
  fs::remove(builds / "b-1" / "game.exe");
  manifest.files.push_back(test::entry_for("../outside", "o"));
  test::write_file(builds / "outside", "o");  // would verify, but the path is never used

  std::uint64_t hashed = 0;
  // Results come in manifest order. game.exe is missing and hashes nothing. a.pak and again.pak
  // hash 4 bytes each and verify. b.pak has the right size, so its 2 bytes are hashed, and it
  // fails. That gives 4+2+4 = 10.
  EXPECT_EQ(paths_of(damaged_files(manifest.files, builds / "b-1", [&](std::uint64_t n) { hashed += n; })),
            (std::vector<std::string>{"game.exe", "data/b.pak", "../outside"}));
  EXPECT_EQ(hashed, 4u + 2u + 4u);
}

TEST_F(BuildFolder, FilesToFetchNamesEachMissingContentOnceBySize) {
  // b.pak's store file is present with wrong content but the right size: not fetched (no hashing).
  test::write_file(store / manifest.files[2].sha256, "xx");
  // game.exe's store file has the wrong size; a.pak's is missing and is listed twice.
  test::write_file(store / manifest.files[0].sha256, "e");
  // Each digest is listed at most once, in manifest order, so again.pak, which shares a.pak's
  // digest, never appears on its own.
  EXPECT_EQ(paths_of(files_to_fetch(manifest.files, store)),
            (std::vector<std::string>{"game.exe", "data/a.pak"}));

  test::write_file(store / manifest.files[0].sha256, "exe");
  test::write_file(store / manifest.files[1].sha256, "aaaa");
  // With both store files at their right sizes nothing is missing, and again.pak needs no file of
  // its own.
  EXPECT_TRUE(paths_of(files_to_fetch(manifest.files, store)).empty());
}

TEST_F(BuildFolder, FilesToFetchNeverLooksOutsideTheStore) {
  // A damaged stored manifest: such digests would name files elsewhere; validation refuses them.
  manifest.files[1].sha256 = "../escape";
  // Sixty-four characters, the length of a SHA-256 hex digest, but upper case, which the expected
  // result shows is refused as well.
  manifest.files[2].sha256 = std::string(64, 'A');
  // Entries with refused digests are skipped rather than listed. again.pak now appears because no
  // earlier entry holds its digest any more, and the store is empty, so both valid digests are
  // missing.
  EXPECT_EQ(paths_of(files_to_fetch(manifest.files, store)),
            (std::vector<std::string>{"game.exe", "data/again.pak"}));
}

TEST_F(BuildFolder, WalksLookAtTheDiskOnlyWhenPulled) {
  // The store is empty here, so a walk that checked everything when it was created would list all
  // four files.
  EntryWalk walk = files_to_fetch(manifest.files, store);
  const FileEntry* first = walk.next();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->path, "game.exe");
  // Supplied between two pulls: no longer missing when the walk gets there.
  test::write_file(store / manifest.files[1].sha256, "aaaa");
  const FileEntry* second = walk.next();
  ASSERT_NE(second, nullptr);
  // again.pak shares the digest just supplied, so it is skipped too, and b.pak is the last entry
  // yielded.
  EXPECT_EQ(second->path, "data/b.pak");
  EXPECT_EQ(walk.next(), nullptr);
  // A walk that has ended stays ended on further pulls.
  EXPECT_EQ(walk.next(), nullptr);
}

}  // namespace
}  // namespace tarn::install
