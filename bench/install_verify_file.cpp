// verify_file on a 1 GiB file, beside `openssl dgst -sha256` hashing the same file.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "install/verify.hpp"
#include "proto/sha256.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// 2^30 bytes.
constexpr std::uint64_t kSize = 1ull << 30;

// A 1 GiB file of varied bytes, written once (and so in the page cache for both contenders).
struct LargeFile {
  tarn::test::TempDir root;
  fs::path path;
  tarn::launcher_proto::FileEntry entry;

  // The file is written as 1,024 blocks of 1 MiB.
  LargeFile() {
    path = root / "large.bin";
    std::vector<char> block(1 << 20);
    // The generator state is not reset between blocks, so the file is not one block written over
    // and over.
    std::uint64_t x = 0x9E3779B97F4A7C15u;
    tarn::launcher_proto::Sha256 hash;
    std::ofstream out(path, std::ios::binary);
    for (std::uint64_t written = 0; written < kSize; written += block.size()) {
      for (char& c : block) {
        // This xorshift step (shifts 13, 7 and 17) advances the state, and its low byte becomes
        // the next byte of the file.
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x);
      }
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      // Each block is hashed as it is written, so the expected digest needs no second read of the
      // file.
      hash.update(std::string_view(block.data(), block.size()));
    }
    out.close();
    entry = {"large.bin", kSize, hash.finish_hex()};
  }
};

const LargeFile& large_file() {
  static const LargeFile file;
  return file;
}

void BM_VerifyFile(benchmark::State& state) {
  const LargeFile& file = large_file();
  for (auto _ : state) {
    std::uint64_t seen = 0;
    // The callback adds up the progress counts. The check below requires them to total exactly
    // kSize.
    const bool ok = tarn::install::verify_file(file.path, file.entry, [&](std::uint64_t n) { seen += n; });
    if (!ok || seen != kSize) state.SkipWithError("verification failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}

void BM_BaselineOpensslDgst(benchmark::State& state) {
  const LargeFile& file = large_file();
  // The single quotes keep the path one shell word. Output goes to /dev/null, so only start-up and
  // hashing are timed.
  const std::string command = fmt::format("openssl dgst -sha256 '{}' > /dev/null", file.path.string());
  for (auto _ : state) {
    // std::system returns non-zero when the shell or openssl fails.
    if (std::system(command.c_str()) != 0) state.SkipWithError("openssl dgst failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}

// Real time is used because openssl runs in a child process, whose CPU time this process's clock
// would not count.
BENCHMARK(BM_BaselineOpensslDgst)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_VerifyFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
