// A LauncherApp on real channels, with the worker's ends kept by the test.
#ifndef TARN_TESTS_APP_APP_FIXTURE_HPP_
#define TARN_TESTS_APP_APP_FIXTURE_HPP_

#include <optional>
#include <string>
#include <vector>

#include "app/launcher_app.hpp"
#include "worker/channel.hpp"

namespace tarn::test {

struct Channels;

struct AppFixture {
  explicit AppFixture(std::optional<launcher_proto::InstallPaths> paths = std::nullopt);

  // Every job the window has sent so far.
  [[nodiscard]] std::vector<worker::Job> sent_jobs();

  // Polls the started game until the window notices that it ended; false when it still ran after
  // far longer than any test game should.
  [[nodiscard]] bool wait_for_game_end();

  worker::Sender<worker::UiMessage> ui_tx;
  std::optional<worker::Receiver<worker::Job>> jobs;  // reset it to make the worker gone
  app::LauncherApp app;

 private:
  AppFixture(Channels channels, std::optional<launcher_proto::InstallPaths> paths);
};

// A valid-looking build manifest with this id, version and notes.
[[nodiscard]] launcher_proto::BuildManifest manifest(std::string build_id, std::string version = "1.0",
                                                     std::string notes = "");

}  // namespace tarn::test

#endif  // TARN_TESTS_APP_APP_FIXTURE_HPP_
