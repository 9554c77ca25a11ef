// The peak memory of fetching the largest signed answer the launcher takes (close to its 64 MiB
// bound), measured as whole processes: each fetch runs in a child forked from a small parent,
// beside a child that makes the same client and fetches nothing. Prints the answer's size and
// each child's peak resident memory (from wait4).
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "forked_service.hpp"
#include "http/client.hpp"
#include "proto/records_json.hpp"
#include "service/signed_fetch.hpp"
#include "support/fake_service.hpp"

namespace {

using namespace tarn;

// Room for the envelope around the payload, so that the whole answer stays within the bound.
constexpr std::size_t kEnvelopeRoom = 64 * 1024;

struct Service {
  bench::ForkedService process;
  std::string url, key;
  std::size_t bytes = 0;  // the signed answer's length, about
};

Service start_service() {
  const auto set_up = [](test::FakeService& fake) {
    launcher_proto::BuildManifest manifest{
        .build_id = "bench",
        .version = "1.0.0",
        .channel = "live",
        .created = 1,
        .notes = "",
        .exe = "game.exe",
        .files = {{.path = "game.exe", .size = 1, .sha256 = std::string(64, 'a')}}};
    const std::size_t frame = launcher_proto::write_pretty(manifest).size();
    manifest.notes.assign(service::kSignedAnswerBytes - kEnvelopeRoom - frame, 'n');
    fake.serve_build_manifest(manifest);
    return fmt::format("{} {} {}\n", fake.url(), fake.public_key(),
                       launcher_proto::write_pretty(manifest).size() + kEnvelopeRoom);
  };
  Service service{.process = bench::fork_service(set_up)};
  std::istringstream in(service.process.report);
  in >> service.url >> service.key >> service.bytes;
  return service;
}

// Nothing; the body alone, read as get_signed reads it; get_signed (the body read as an envelope);
// the whole fetch of a build manifest (the envelope's payload verified and read as the manifest).
enum class Work { kNothing, kBody, kSignedAnswer, kBuildManifest };

bool read_body(service::ServiceClient& client) {
  auto response = client.http_client.send({.url = client.base_url + "/api/v1/build/current",
                                           .max_body = service::kSignedAnswerBytes,
                                           .decode = true});
  return response && response->read_all(service::kSignedAnswerBytes).has_value();
}

// Runs `work` in a child; its peak resident memory in KiB, or -1 when the fetch failed.
long peak_of(const Service& service, Work work) {
  const pid_t pid = fork();
  if (pid == 0) {
    auto http = http::Client::create();
    if (!http) _exit(1);
    service::ServiceClient client{service.url, service.key, std::move(*http)};
    bool ok = true;
    if (work == Work::kBody) ok = read_body(client);
    if (work == Work::kSignedAnswer)
      ok = service::get_signed(client, "/api/v1/build/current", {}).has_value();
    if (work == Work::kBuildManifest) ok = service::fetch_build_manifest(client, {}).has_value();
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

std::string mib(long kib) {
  if (kib < 0) return "FAILED";
  return fmt::format("{:.1f} MiB", static_cast<double>(kib) / 1024.0);
}

}  // namespace

int main() {
  Service service = start_service();
  fmt::print("signed answer of about {:.1f} MiB (bound {} MiB)\n",
             static_cast<double>(service.bytes) / (1024.0 * 1024.0),
             service::kSignedAnswerBytes / (1024 * 1024));
  for (int round = 1; round <= 3; ++round) {
    fmt::print("  round {}: no fetch {}, body only {}, get_signed {}, fetch_build_manifest {}\n", round,
               mib(peak_of(service, Work::kNothing)), mib(peak_of(service, Work::kBody)),
               mib(peak_of(service, Work::kSignedAnswer)), mib(peak_of(service, Work::kBuildManifest)));
  }
  bench::stop(service.process);
  return 0;
}
