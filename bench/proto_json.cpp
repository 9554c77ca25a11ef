// Reading and writing the JSON of a build manifest with 20,000 files (about 3 MB), beside Boost.JSON
// parsing the same text into its document tree and serialising that tree.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <boost/json/src.hpp>
#include <string>

#include "proto/json/read.hpp"
#include "proto/records.hpp"
#include "proto/records_json.hpp"

namespace {

using tarn::launcher_proto::BuildManifest;

const BuildManifest& large_manifest() {
  static const BuildManifest manifest = [] {
    // The notes field is 2,000 'n' characters. Files are added below.
    BuildManifest m{"b-2024.06.01",         "2024.6.1",     "stable", 1717200000,
                    std::string(2000, 'n'), "bin/game.exe", {}};
    for (int i = 0; i < 20000; ++i) {
      // Files spread over 200 pack folders by i % 200. For example, i = 201 gives
      // "data/pack001/asset_00201.bin".
      m.files.push_back({fmt::format("data/pack{:03}/asset_{:05}.bin", i % 200, i),
                         static_cast<std::uint64_t>(i) * 7919u + 1u,
                         fmt::format("{:064x}", static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15u)});
    }
    // The first entry takes the same path as the manifest's exe, so the exe is one of the listed
    // files.
    m.files.front().path = "bin/game.exe";
    return m;
  }();
  return manifest;
}

const std::string& large_text() {
  // This text is written once and is the input to both readers and the byte count for both
  // writers.
  static const std::string text = tarn::launcher_proto::write_pretty(large_manifest());
  return text;
}

void BM_ReadManifest(benchmark::State& state) {
  const std::string& text = large_text();
  for (auto _ : state) {
    // Parsing and reading into the record are both timed. An empty result skips the benchmark with
    // an error.
    auto manifest = tarn::json::read<BuildManifest>(text);
    if (!manifest) state.SkipWithError("refused");
    benchmark::DoNotOptimize(manifest);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadManifest)->Unit(benchmark::kMillisecond);

void BM_BoostJsonParse(benchmark::State& state) {
  const std::string& text = large_text();
  for (auto _ : state) {
    // Boost.JSON builds its document tree here. The timing covers only parsing, not any reading
    // into records.
    boost::json::value value = boost::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_BoostJsonParse)->Unit(benchmark::kMillisecond);

void BM_WritePretty(benchmark::State& state) {
  const BuildManifest& manifest = large_manifest();
  for (auto _ : state) {
    std::string text = tarn::launcher_proto::write_pretty(manifest);
    benchmark::DoNotOptimize(text);
  }
  // Bytes are counted as the length of the shared text, which is write_pretty's output for the
  // same manifest.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(large_text().size()));
}
BENCHMARK(BM_WritePretty)->Unit(benchmark::kMillisecond);

void BM_BoostJsonSerialize(benchmark::State& state) {
  // Parsing happens once, outside the loop, so only serialisation is timed.
  const boost::json::value value = boost::json::parse(large_text());
  for (auto _ : state) {
    std::string text = boost::json::serialize(value);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(large_text().size()));
}
BENCHMARK(BM_BoostJsonSerialize)->Unit(benchmark::kMillisecond);

}  // namespace
