// A 256 MiB download from the loopback service: fetch::download_to_file (hashing, buffered
// writes, flush to disk, rename) beside libcurl writing the same URL straight into a FILE*.
// Set TARN_BENCH_DIR to choose the folder written to (default: the system's temp folder).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fetch/download.hpp"
#include "http/client.hpp"
#include "proto/sha256.hpp"
#include "support/bytes.hpp"
#include "support/fake_service.hpp"

namespace {

using tarn::test::FakeService;
using tarn::test::Reply;

// 256 MiB. The fixture builds the body once in memory, and the service returns it on every
// request.
constexpr std::size_t kSize = 256 * 1024 * 1024;
// SetBytesProcessed takes a signed 64-bit count, so the size is kept in that type as well.
constexpr auto kSizeSigned = static_cast<std::int64_t>(kSize);

// Both benchmarks share this fixture, so the body, its digest and the route are made once per
// process.
struct Fixture {
  FakeService service;
  std::string url;
  std::string sha256;
  std::filesystem::path folder;

  Fixture() {
    std::string body = tarn::test::pattern(kSize);
    // The expected digest comes from the very bytes the service returns, so the check in
    // download_to_file compares against the real content.
    sha256 = tarn::launcher_proto::sha256_hex(body);
    service.route("GET", "/api/v1/file/big", Reply{.body = std::move(body)});
    url = service.url() + "/api/v1/file/big";
    const char* dir = std::getenv("TARN_BENCH_DIR");
    // TARN_BENCH_DIR wins when set. A "tarn-fetch-bench" folder is then made inside the chosen
    // folder.
    folder = dir != nullptr ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
    folder /= "tarn-fetch-bench";
    std::filesystem::create_directories(folder);
  }
  ~Fixture() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing at static teardown if the folder
    // cannot be removed.
    std::filesystem::remove_all(folder, ignored);
  }
};

Fixture& fixture() {
  // This function-local static is built on the first call, not when the benchmarks are registered.
  static Fixture instance;
  return instance;
}

void BM_DownloadToFile(benchmark::State& state) {
  Fixture& f = fixture();
  auto client = tarn::http::Client::create();
  if (!client) {
    state.SkipWithError(client.error().text.c_str());
    return;
  }
  for (auto _ : state) {
    // Each iteration sends a fresh request, because download_to_file takes the response by move.
    auto response = client->send({.url = f.url});
    if (!response) {
      state.SkipWithError(response.error().text.c_str());
      return;
    }
    auto done =
        tarn::fetch::download_to_file(std::move(*response), f.folder / "target", f.folder / "target.part",
                                      kSize, f.sha256, [](std::uint64_t) {});
    if (!done) {
      state.SkipWithError(done.error().display().c_str());
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * kSizeSigned);
}

std::size_t write_to_file(char* data, std::size_t size, std::size_t count, void* file) {
  // libcurl treats a return value other than the number of bytes it passed as a write error.
  // fwrite returns whole items written, so the item count is multiplied back by size.
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

void BM_CurlToFile(benchmark::State& state) {
  Fixture& f = fixture();
  // One easy handle is used for every iteration, so libcurl can keep its connection between
  // transfers.
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, f.url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &write_to_file);
  const std::string path = (f.folder / "curl-target").string();
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // WRITEDATA is set again on each pass, because each pass opens a new FILE*.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    const CURLcode code = curl_easy_perform(curl);
    // The file is closed before the result is checked, so a failed transfer does not leave it
    // open.
    std::fclose(file);
    if (code != CURLE_OK) {
      state.SkipWithError(curl_easy_strerror(code));
      // This is break rather than return, so curl_easy_cleanup below still runs.
      break;
    }
  }
  curl_easy_cleanup(curl);
  state.SetBytesProcessed(state.iterations() * kSizeSigned);
}

BENCHMARK(BM_DownloadToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_CurlToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace
