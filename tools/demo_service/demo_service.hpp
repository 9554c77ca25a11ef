// The demo service: the tests' fake service serving a sample game, sessions, the launcher's own
// release and the event stream, with a small control interface on the same port:
//
//   POST /demo/publish            publishes the next build and announces it
//   POST /demo/maintenance/start  announces maintenance
//   POST /demo/maintenance/end    announces its end
//
// Each answers 200 with a short JSON text.
#ifndef TARN_TOOLS_DEMO_SERVICE_DEMO_SERVICE_HPP_
#define TARN_TOOLS_DEMO_SERVICE_DEMO_SERVICE_HPP_

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "demo_service/sample_game.hpp"
#include "support/fake_service.hpp"
#include "support/fake_websocket.hpp"
#include "support/signing_key.hpp"

namespace tarn::demo {

struct DemoOptions {
  // The launcher's running version, served as the current launcher release so that the launcher
  // never updates itself.
  std::string launcher_version;
  // The bytes served as the launcher download.
  std::string launcher_content;
  GameOptions game;
  // Builds of `large_files` files of `large_file_size` bytes in place of the sample game; 0: the
  // sample game.
  std::size_t large_files = 0;
  std::size_t large_file_size = 0;
};

class DemoService {
 public:
  // Says what happened, one line each (publications, maintenance); called on the service's thread.
  using Report = std::function<void(const std::string&)>;

  DemoService(test::SigningKey key, DemoOptions options, Report report);

  [[nodiscard]] std::string url() const { return service_.url(); }

  // Publishes the next build (the first one on construction) and announces it on the event stream.
  // Returns its manifest's build id.
  std::string publish();
  void maintenance(bool started);

 private:
  void serve(const SampleBuild& build);
  void push_event(const std::string& json);

  DemoOptions options_;
  Report report_;
  std::mutex mutex_;  // publications come from the control routes, on the service's thread
  unsigned builds_ = 0;
  std::shared_ptr<test::WsFeed> events_ = std::make_shared<test::WsFeed>();
  test::FakeService service_;
};

}  // namespace tarn::demo

#endif  // TARN_TOOLS_DEMO_SERVICE_DEMO_SERVICE_HPP_
