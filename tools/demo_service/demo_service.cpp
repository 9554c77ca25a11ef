/*
 * DemoService wraps a FakeService. The constructor installs the key, sessions, the launcher
 * release and a WebSocket that always accepts and streams events_. It then publishes the first
 * build and adds the three control routes. publish and maintenance both hold mutex_, report one
 * line and push JSON on events_. publish also numbers the build, serves its store files and
 * manifest, and announces only builds after the first.
 */
#include "demo_service/demo_service.hpp"

#include <fmt/format.h>

#include <utility>

#include "proto/json/write.hpp"
#include "support/fake_reply.hpp"

namespace tarn::demo {
namespace {

using test::Reply;

}  // namespace

DemoService::DemoService(test::SigningKey key, DemoOptions options, Report report)
    : options_(std::move(options)), report_(std::move(report)) {
  service_.use_key(std::move(key));
  service_.serve_sessions();
  service_.serve_launcher(options_.launcher_version, options_.launcher_content);
  service_.websocket().always(test::WsScript::accept({test::WsStep::listen(events_)}));
  // Published before the control routes exist; as build number 1 it pushes no update_available
  // event.
  publish();

  service_.route("POST", "/demo/publish", [this](const test::ReceivedRequest&) {
    const std::string build_id = publish();
    return Reply::json(200, fmt::format(R"({{"build_id":{}}})", json::quoted(build_id)));
  });
  service_.route("POST", "/demo/maintenance/start", [this](const test::ReceivedRequest&) {
    maintenance(true);
    return Reply::json(200, R"({"maintenance":true})");
  });
  service_.route("POST", "/demo/maintenance/end", [this](const test::ReceivedRequest&) {
    maintenance(false);
    return Reply::json(200, R"({"maintenance":false})");
  });
}

std::string DemoService::publish() {
  std::lock_guard lock(mutex_);
  // builds_ starts at 0, so the first call yields 1. When large_files is 0 the sample game is
  // built; any other count selects the large build.
  const unsigned number = ++builds_;
  const SampleBuild build = options_.large_files == 0 ? sample_build(number, options_.game)
                                                      : large_build(number, options_.large_files,
                                                                    options_.large_file_size, options_.game);
  serve(build);
  const std::string& build_id = build.manifest.build_id;
  report_(fmt::format("published {} (version {}, {} files)", build_id, build.manifest.version,
                      build.manifest.files.size()));
  if (number > 1)
    push_event(fmt::format(R"({{"event":"update_available","build_id":{}}})", json::quoted(build_id)));
  return build_id;
}

void DemoService::maintenance(bool started) {
  std::lock_guard lock(mutex_);
  report_(started ? "maintenance started" : "maintenance over");
  push_event(started ? R"({"event":"maintenance_started"})" : R"({"event":"maintenance_over"})");
}

// Store files of earlier builds stay served: an older build may still need repairing.
void DemoService::serve(const SampleBuild& build) {
  // contents and manifest files are paired by index: contents[i] is served under the hash of
  // files[i]. Each file route, like the manifest, requires a session.
  for (std::size_t i = 0; i < build.contents.size(); ++i) {
    const std::string target = "/api/v1/file/" + build.manifest.files[i].sha256;
    service_.route("GET", target, Reply{.body = build.contents[i]});
    service_.require_session("GET", target);
  }
  service_.serve_build_manifest(build.manifest);
  service_.require_session("GET", "/api/v1/build/current");
}

void DemoService::push_event(const std::string& json) {
  report_("event " + json);
  events_->publish(json);
}

}  // namespace tarn::demo
