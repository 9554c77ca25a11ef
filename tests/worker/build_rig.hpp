// A worker with an open session against a fake service that publishes builds, for the jobs that
// install: retry waits are recorded instead of slept, and the progress clock stands still so only
// the unthrottled progress messages appear.
#ifndef TARN_TESTS_WORKER_BUILD_RIG_HPP_
#define TARN_TESTS_WORKER_BUILD_RIG_HPP_

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "proto/records.hpp"
#include "support/fake_service.hpp"
#include "support/temp_dir.hpp"
#include "worker/ui_message.hpp"
#include "worker_rig.hpp"

namespace tarn::test {

using Files = std::vector<std::pair<std::string, std::string>>;  // path, content

struct BuildRig {
  BuildRig();

  // Serves every file's content and the signed manifest of the build; returns the manifest.
  launcher_proto::BuildManifest publish(std::string build_id, const Files& files,
                                        std::string version = "1.0.0", std::uint64_t created = 1700000000);
  // A manifest for `files` without serving anything.
  [[nodiscard]] static launcher_proto::BuildManifest manifest_of(std::string build_id, const Files& files,
                                                                 std::string version = "1.0.0",
                                                                 std::uint64_t created = 1700000000);

  [[nodiscard]] const launcher_proto::InstallPaths& paths() const { return *rig.worker.paths; }
  [[nodiscard]] std::filesystem::path store_file(const std::string& content) const;
  // From now on the progress clock moves 100 ms at every reading, so every chunk is reported.
  void tick_clock();
  // How many GETs of store files the service has answered.
  [[nodiscard]] std::size_t file_requests() const;

  FakeService service;
  WorkerRig rig{service};
  std::vector<std::chrono::milliseconds> sleeps;
};

// The names in `folder`, sorted.
[[nodiscard]] std::vector<std::string> folder_names(const std::filesystem::path& folder);

[[nodiscard]] worker::UiMessage progress(std::string label, std::uint64_t done, std::uint64_t total);
// The messages of a refresh that found `manifest`, after "Checking for game updates...".
[[nodiscard]] std::vector<worker::UiMessage> refreshed(const launcher_proto::BuildManifest& manifest,
                                                       std::optional<std::string> installed, bool ready);

}  // namespace tarn::test

#endif  // TARN_TESTS_WORKER_BUILD_RIG_HPP_
