// The whole install of a build, as the launcher runs it (an Update job in a process of its own,
// against the loopback service), beside standard tools doing the same work: curl fetching every
// file over one connection, sync flushing them, openssl hashing them. Prints wall times, their
// ratio and the installing process's peak resident memory.
//
//   tarn_install_job_bench [folder]   (default: the system's temp folder)
#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "forked_service.hpp"
#include "proto/sha256.hpp"
#include "support/bytes.hpp"
#include "support/fake_service.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// This is the outcome of one child process as measured by run().
struct Run {
  double seconds = 0;
  double cpu_seconds = 0;  // user and system time
  // This is ru_maxrss from wait4, read here as KiB.
  long peak_kib = 0;
  int status = 0;
};

// Runs `arguments` to its end with its output thrown away.
Run run(std::vector<std::string> arguments, const char* output = "/dev/null") {
  std::vector<char*> argv;
  // The char pointers point into the by-value `arguments`, which lives until the spawn has copied
  // them.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout is opened on `output`, which is created or truncated. This is how the
  // install's messages reach messages.txt.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The clock starts before the spawn, so process start-up is part of the wall time.
  const auto began = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return {0, 0, 127 << 8};
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  // wait4 both reaps the child and returns its own resource usage. That keeps the CPU time and
  // peak memory separate from this parent's.
  wait4(pid, &status, 0, &usage);
  const auto cpu = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return {std::chrono::duration<double>(Clock::now() - began).count(),
          cpu(usage.ru_utime) + cpu(usage.ru_stime), usage.ru_maxrss, status};
}

struct Build {
  tarn::launcher_proto::BuildManifest manifest;
  std::uint64_t bytes = 0;
};

Build publish(tarn::test::FakeService& service, std::size_t count, std::size_t size) {
  Build build{.manifest = {.build_id = "bench",
                           .version = "1.0.0",
                           .channel = "live",
                           .created = 1,
                           .notes = "",
                           .exe = "data/file-0",
                           .files = {}}};
  // The pattern is generated once and copied for each file.
  const std::string base = tarn::test::pattern(size);
  for (std::size_t i = 0; i < count; ++i) {
    std::string content = base;
    // The index is zero-padded to 16 digits (7 becomes "0000000000000007") and copied over the
    // start of the content, so no two files are identical. The min keeps files shorter than 16
    // bytes in bounds.
    const std::string tag = fmt::format("{:016}", i);  // every file different
    std::memcpy(content.data(), tag.data(), std::min(tag.size(), content.size()));
    build.bytes += content.size();
    build.manifest.files.push_back(service.serve_file(fmt::format("data/file-{}", i), std::move(content)));
  }
  // The manifest is served only after every file has been added, so it lists all `count` entries.
  service.serve_build_manifest(build.manifest);
  return build;
}

struct Service {
  tarn::bench::ForkedService process;
  std::string url, key, token;
  std::vector<tarn::launcher_proto::FileEntry> files;
  std::uint64_t bytes = 0;
};

Service start_service(std::size_t count, std::size_t size) {
  // This runs in the forked child, so the only thing that reaches the parent is the returned text.
  const auto set_up = [&](tarn::test::FakeService& fake) {
    const Build build = publish(fake, count, size);
    std::string text =
        fmt::format("{} {} {} {}\n", fake.url(), fake.public_key(), fake.open_session(), build.bytes);
    for (const auto& entry : build.manifest.files) text += entry.sha256 + "\n";
    return text;
  };
  Service service{.process = tarn::bench::fork_service(set_up)};
  std::istringstream in(service.process.report);
  in >> service.url >> service.key >> service.token >> service.bytes;
  // Only the digests cross over. The baseline fetches each file by its digest, so path and size
  // stay empty.
  for (std::string digest; in >> digest;) service.files.push_back({.path = "", .size = 0, .sha256 = digest});
  return service;
}

void compare(const char* name, std::size_t count, std::size_t size, const fs::path& folder) {
  Service service = start_service(count, size);

  // Leftovers from an earlier run are cleared before either contender writes.
  fs::remove_all(folder);
  fs::create_directories(folder / "ours");
  const fs::path log = folder / "messages.txt";
  // The install runs as a separate process with its stdout sent to the log, so run() measures its
  // wall time, CPU time and peak memory alone.
  const Run ours = run(
      {TARN_INSTALL_CHILD, service.url, service.key, (folder / "ours").string(), service.token}, log.c_str());
  // The install counts as successful when current.txt exists in its folder.
  const bool installed = fs::exists(folder / "ours" / "current.txt");
  if (!installed) {
    std::ifstream messages(log);
    fmt::print("the install failed; its messages:\n{}\n",
               std::string(std::istreambuf_iterator<char>(messages), {}));
  }

  // The same bytes through standard tools: one curl over one connection, then sync, then hashing.
  const fs::path theirs = folder / "theirs";
  fs::create_directories(theirs);
  const fs::path config = folder / "curl.config";
  // The sync and openssl argument lists are built alongside the curl config, with one target per
  // file in the same order.
  std::vector<std::string> sync{"sync"};
  std::vector<std::string> digest{"openssl", "dgst", "-sha256"};
  {
    // The inner scope closes the ofstream, so the config is fully written before curl reads it.
    std::ofstream out(config);
    for (const auto& entry : service.files) {
      const fs::path target = theirs / entry.sha256;
      // Each file is saved under its digest, at the same /api/v1/file/ path the service serves it
      // from.
      out << fmt::format("url = \"{}/api/v1/file/{}\"\noutput = \"{}\"\n", service.url, entry.sha256,
                         target.string());
      sync.push_back(target.string());
      digest.push_back(target.string());
    }
  }
  // A single curl process reads every url/output pair from the config, which lets it reuse one
  // connection.
  const Run curl = run({"curl", "--silent", "--fail", "--config", config.string()});
  const Run flushed = run(sync);
  const Run hashed = run(digest);
  // The three baseline steps run one after another, so their wall times add up. A ratio above 1
  // means the install was slower.
  const double baseline = curl.seconds + flushed.seconds + hashed.seconds;
  // The service is stopped only after both contenders have finished with it.
  tarn::bench::stop(service.process);

  fmt::print("{}: {} files, {:.1f} MiB\n", name, count,
             static_cast<double>(service.bytes) / (1024.0 * 1024.0));
  fmt::print("  install job: {:.2f} s, {:.2f} s of CPU ({}), peak resident memory {:.1f} MiB\n", ours.seconds,
             ours.cpu_seconds, installed ? "installed" : "FAILED",
             static_cast<double>(ours.peak_kib) / 1024.0);
  fmt::print("  baseline:    {:.2f} s, {:.2f} s of CPU (curl {:.2f} s, sync {:.2f} s, openssl {:.2f} s)\n",
             baseline, curl.cpu_seconds + flushed.cpu_seconds + hashed.cpu_seconds, curl.seconds,
             flushed.seconds, hashed.seconds);
  fmt::print("  ratio:       {:.2f}\n", ours.seconds / baseline);
  fs::remove_all(folder);
}

}  // namespace

extern char** environ;

int main(int argc, char** argv) {
  const fs::path folder =
      (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) / "tarn-install-job-bench";
  // 64 files of 16 MiB make 1 GiB. The second run has 10,000 files of 4 KiB, about 39 MiB.
  compare("1 GiB build", 64, 16 * 1024 * 1024, folder);
  compare("small files", 10000, 4 * 1024, folder);
  return 0;
}
