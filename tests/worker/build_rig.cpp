#include "build_rig.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "proto/sha256.hpp"
#include "support/service_json.hpp"

namespace tarn::test {

using worker::UiMessage;

BuildRig::BuildRig() {
  // Sessions are served before open_session is called, so that the session can open.
  service.serve_sessions();
  rig.worker.sleep = [this](std::chrono::milliseconds wait) { sleeps.push_back(wait); };
  // A clock that never moves means throttled progress reports never see time pass.
  rig.worker.now = [] { return std::chrono::steady_clock::time_point{}; };
  // The drain discards the messages of opening the session, so tests see only their own.
  EXPECT_TRUE(rig.worker.open_session());
  (void)rig.drain();
}

launcher_proto::BuildManifest BuildRig::manifest_of(std::string build_id, const Files& files,
                                                    std::string version, std::uint64_t created) {
  // The first file becomes the exe, so `files` must not be empty.
  launcher_proto::BuildManifest manifest{.build_id = std::move(build_id),
                                         .version = std::move(version),
                                         .channel = "live",
                                         .created = created,
                                         .notes = "Notes",
                                         .exe = files.front().first,
                                         .files = {}};
  for (const auto& [path, content] : files)
    manifest.files.push_back(
        {.path = path, .size = content.size(), .sha256 = launcher_proto::sha256_hex(content)});
  return manifest;
}

launcher_proto::BuildManifest BuildRig::publish(std::string build_id, const Files& files, std::string version,
                                                std::uint64_t created) {
  // Every file is served before the manifest that lists it.
  for (const auto& [path, content] : files) (void)service.serve_file(path, content);
  launcher_proto::BuildManifest manifest =
      manifest_of(std::move(build_id), files, std::move(version), created);
  service.serve_build_manifest(manifest);
  return manifest;
}

std::filesystem::path BuildRig::store_file(const std::string& content) const {
  // The store is content-addressed: a file is named by the hex SHA-256 of its content.
  return paths().files / launcher_proto::sha256_hex(content);
}

void BuildRig::tick_clock() {
  // The shared_ptr lets every copy of the std::function advance one time point; readings give 100
  // ms, 200 ms and so on.
  rig.worker.now = [at = std::make_shared<std::chrono::steady_clock::time_point>()] {
    return *at += std::chrono::milliseconds(100);
  };
}

std::size_t BuildRig::file_requests() const {
  std::size_t count = 0;
  for (const auto& request : service.requests())
    if (request.target.starts_with("/api/v1/file/")) ++count;
  return count;
}

std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // Directory iteration order is unspecified, hence the sort; a missing folder throws.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

UiMessage progress(std::string label, std::uint64_t done, std::uint64_t total) {
  return UiMessage{UiMessage::Progress{std::move(label), done, total}};
}

std::vector<UiMessage> refreshed(const launcher_proto::BuildManifest& manifest,
                                 std::optional<std::string> installed, bool ready) {
  // With version "1.0.0": no installed build gives "The game is not installed yet."; installed and
  // ready gives "Ready to play."; installed but not ready gives "Version 1.0.0 is available."
  std::string line = !installed ? "The game is not installed yet."
                     : ready    ? "Ready to play."
                                : fmt::format("Version {} is available.", manifest.version);
  const bool new_version = installed.has_value() && !ready;
  // Messages come in this order: the status line, NewVersion, then Refreshed.
  return {status(std::move(line)), UiMessage{UiMessage::NewVersion{new_version}},
          UiMessage{UiMessage::Refreshed{manifest, std::move(installed), ready}}};
}

}  // namespace tarn::test
