// build_complete over a build of 100,000 files, beside a plain stat() walk of the same files.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "install/verify.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// 100 folders of 1,000 files each gives 100,000 manifest entries.
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;

// One build folder of small files, made once for the whole run and removed at exit.
struct LargeBuild {
  tarn::test::TempDir root;
  fs::path builds;
  tarn::launcher_proto::BuildManifest manifest;

  LargeBuild() {
    builds = root / "builds";
    manifest.build_id = "bench-1";
    // All 100,000 entries are reserved up front, so push_back never reallocates while the tree is
    // written.
    manifest.files.reserve(kFolders * kFilesPerFolder);
    for (int folder = 0; folder < kFolders; ++folder) {
      // The folders are named data000 to data099. Each one is created before its files are
      // written.
      fs::create_directories(builds / manifest.build_id / fmt::format("data{:03}", folder));
      for (int file = 0; file < kFilesPerFolder; ++file) {
        std::string path = fmt::format("data{:03}/asset-{:05}.bin", folder, file);
        // The content is the file's index in decimal, so sizes run from 1 to 3 bytes ("0" to
        // "999"), and files in different folders share content.
        const std::string content = fmt::format("{}", file);
        // The temporary ofstream is flushed and closed at the end of this statement, before the
        // next file is opened.
        std::ofstream(builds / manifest.build_id / path, std::ios::binary) << content;
        // The size recorded is the length of the content just written, so a size check against the
        // tree passes.
        manifest.files.push_back({std::move(path), content.size(), std::string(64, '0')});
      }
    }
  }
};

const LargeBuild& large_build() {
  // The tree is built on the first call, by whichever benchmark runs first, and outside its timed
  // loop.
  static const LargeBuild build;
  return build;
}

void BM_BuildComplete(benchmark::State& state) {
  const LargeBuild& build = large_build();
  for (auto _ : state) {
    bool complete = tarn::install::build_complete(build.manifest, build.builds);
    if (!complete) state.SkipWithError("build not complete");
    benchmark::DoNotOptimize(complete);
  }
  // Each iteration counts as 100,000 items, one per manifest entry.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(build.manifest.files.size()));
}

// The least any size check must do: one stat() per file on a ready-made path text.
void BM_BaselineStatWalk(benchmark::State& state) {
  const LargeBuild& build = large_build();
  // The folder text is joined once, outside the loop, so the only per-file path work is appending.
  const std::string folder = (build.builds / build.manifest.build_id).string();
  for (auto _ : state) {
    bool complete = true;
    // The path string is reused across files, so its capacity grows once instead of allocating on
    // each append.
    std::string path;
    for (const auto& entry : build.manifest.files) {
      path.assign(folder).append("/").append(entry.path);
      struct stat st {};
      // A file passes only if stat succeeds, it is a regular file and its size equals the
      // manifest's. The first mismatch ends the walk.
      if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
          static_cast<std::uint64_t>(st.st_size) != entry.size) {
        complete = false;
        break;
      }
    }
    if (!complete) state.SkipWithError("build not complete");
    benchmark::DoNotOptimize(complete);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(build.manifest.files.size()));
}

BENCHMARK(BM_BaselineStatWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildComplete)->Unit(benchmark::kMillisecond);

}  // namespace
