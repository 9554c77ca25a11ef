// What a record costs: rejected by the level check or by a target directive, formatted into a
// line, and carried through the writer queue into the day's log file by one or more threads.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "logging/filter.hpp"
#include "logging/format.hpp"
#include "logging/init.hpp"
#include "logging/log.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tarn::logging;

fs::path make_temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "tarn-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// A record as the install code makes one.
void log_typical(std::uint32_t attempt) {
  static const fs::path kPath = "/home/player/.local/share/tarn/files/0f3a9c1d2e4b5a6978";
  TARN_LOG_INFO("tarn_launcher::install", "download failed; retrying", display("path", kPath),
                text("version", "1.4.2-0a1b2c3d"), number("attempt", attempt), flag("resumed", false));
}

std::size_t count_lines(const fs::path& file) {
  std::ifstream in(file);
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

void BM_RejectedByLevel(benchmark::State& state) {
  install(nullptr, Filter::at(Level::kInfo));
  for (auto _ : state) {
    TARN_LOG_DEBUG("tarn_launcher::install", "verifying", display("path", "x"), number("size", 1u));
  }
}
BENCHMARK(BM_RejectedByLevel)->ThreadRange(1, 4);

// A level the filter admits for other targets: the directives are looked at, nothing else.
void BM_RejectedByTargetDirective(benchmark::State& state) {
  install(nullptr, *Filter::parse("info,tarn_launcher::fetch=off"));
  for (auto _ : state) {
    TARN_LOG_INFO("tarn_launcher::fetch", "downloading", display("path", "x"), number("size", 1u));
  }
}
BENCHMARK(BM_RejectedByTargetDirective);

void BM_FormatLine(benchmark::State& state) {
  const fs::path path = "/home/player/.local/share/tarn/files/0f3a9c1d2e4b5a6978";
  const Field fields[] = {display("path", path), text("version", "1.4.2-0a1b2c3d"), number("attempt", 2u),
                          flag("resumed", false)};
  const Record record{.time = std::chrono::system_clock::now(),
                      .level = Level::kInfo,
                      .target = "tarn_launcher::install",
                      .message = "download failed; retrying",
                      .fields = fields};
  for (auto _ : state) benchmark::DoNotOptimize(format_line(record));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatLine);

// From the first record to the last line in the file: `threads` threads make 200,000 records in
// all, then the guard's release waits until the writer has written what the queue took.
void BM_RecordsIntoFile(benchmark::State& state) {
  const auto threads = static_cast<std::uint32_t>(state.range(0));
  constexpr std::uint32_t kRecords = 200'000;
  ::setenv("TARN_LOG", "info", 1);
  const fs::path data = make_temp_dir();
  std::size_t written = 0;
  std::size_t made = 0;
  for (auto _ : state) {
    {
      auto guard = init_logging_in(data, LogSettings{.finish_wait = std::chrono::minutes(1)});
      if (!guard) state.SkipWithError("no log file");
      std::vector<std::jthread> loggers;
      for (std::uint32_t t = 0; t < threads; ++t) {
        loggers.emplace_back([threads] {
          for (std::uint32_t i = 0; i < kRecords / threads; ++i) log_typical(i);
        });
      }
      loggers.clear();
    }  // released: every queued line is in the file
    made += kRecords / threads * threads;
    for (const auto& entry : fs::directory_iterator(data / "logs")) {
      written += count_lines(entry.path());
      fs::remove(entry.path());
    }
  }
  fs::remove_all(data);
  state.SetItemsProcessed(static_cast<std::int64_t>(made));
  state.counters["dropped_percent"] =
      benchmark::Counter(100.0 * static_cast<double>(made - written) / static_cast<double>(made));
}
BENCHMARK(BM_RecordsIntoFile)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
